// CArchive construction, buffering and the primitive values.
#include "platform/objects/carchive.h"

#include <algorithm>
#include <cstring>

#include "platform/objects/cfile.h"

namespace {

// Large blocks are read in pieces of this size, so a length taken from the data
// never decides alone how much memory is allocated.
constexpr UINT kReadChunk = 64 * 1024;
constexpr UINT kMinBufferSize = 128;

}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_pFile(file), m_nMode(mode) {
  // A size below 128 is raised to 128, and a caller's buffer that small is then ignored: 64 bytes
  // passed in lead to an own buffer of 128. The minimum also leaves room for the 8 bytes ReadQWord
  // needs in one piece.
  m_nBufSize = bufferSize < static_cast<int>(kMinBufferSize) ? kMinBufferSize : static_cast<UINT>(bufferSize);
  if (buffer != nullptr && bufferSize >= static_cast<int>(kMinBufferSize)) {
    m_lpBufStart = static_cast<BYTE*>(buffer);
  } else {
    m_ownBuffer.reset(new BYTE[m_nBufSize]);
    m_lpBufStart = m_ownBuffer.get();
  }
  m_lpBufCur = m_lpBufStart;
  // A storing buffer is empty space up to its end; a loading one holds no data yet.
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
  // Takes index 0 for the null pointer, so the next entry lands at index 1, where m_nMapCount
  // starts.
  m_loadArray.push_back(LoadEntry{nullptr, nullptr, 0, false});
}

CArchive::~CArchive() {
  if (m_pFile == nullptr) return;
  if ((m_nMode & bNoFlushOnDelete) != 0) {
    Abort();
    return;
  }
  try {
    Close();
  } catch (CException* e) {
    // A destructor cannot report; whoever needs to know calls Close() first.
    e->Delete();
    m_pFile = nullptr;
  } catch (...) {
    m_pFile = nullptr;  // nor may anything leave it (a failed allocation, say)
  }
}

void CArchive::Throw(int cause) const {
  AfxThrowArchiveException(cause, m_pFile != nullptr ? m_pFile->GetFilePath().GetString() : nullptr);
}

void CArchive::CheckStoring() const {
  if (!IsStoring()) Throw(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const {
  if (!IsLoading()) Throw(CArchiveException::writeOnly);
}

// A storing archive keeps m_lpBufMax at the buffer's end, while a loading one is left with an
// empty buffer. With 4096 bytes loaded and 100 consumed, the file is moved back by 3996. After
// Close or Abort this does nothing.
void CArchive::Flush() {
  if (m_pFile == nullptr) return;
  if (IsStoring()) {
    if (m_lpBufCur != m_lpBufStart) m_pFile->Write(m_lpBufStart, static_cast<UINT>(m_lpBufCur - m_lpBufStart));
    m_lpBufCur = m_lpBufStart;
    return;
  }
  if (m_lpBufCur != m_lpBufMax) {
    m_pFile->Seek(-static_cast<LONGLONG>(m_lpBufMax - m_lpBufCur), CFile::current);
  }
  m_lpBufCur = m_lpBufMax = m_lpBufStart;
}

void CArchive::Close() {
  Flush();
  m_pFile = nullptr;
}

// Unwritten bytes are dropped. When loading, the file position is not moved back, so it stays
// behind the bytes that were buffered but not consumed.
void CArchive::Abort() {
  m_pFile = nullptr;
  m_lpBufCur = m_lpBufStart;
  if (IsLoading()) m_lpBufMax = m_lpBufStart;
}

// `count` must not exceed m_nBufSize. The loop is needed because one file read may return less
// than asked; at the end of the data it stops short without throwing, so callers check what they
// got. With 3 bytes unread and 8 wanted, the 3 move to the front and new data follows them.
void CArchive::FillBuffer(UINT count) {
  if (m_pFile == nullptr) Throw(CArchiveException::endOfFile);
  UINT unread = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
  if (unread > 0 && m_lpBufCur != m_lpBufStart) std::memmove(m_lpBufStart, m_lpBufCur, unread);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + unread;
  while (static_cast<UINT>(m_lpBufMax - m_lpBufStart) < count) {
    UINT got = m_pFile->Read(m_lpBufMax, m_nBufSize - static_cast<UINT>(m_lpBufMax - m_lpBufStart));
    if (got == 0) break;
    m_lpBufMax += got;
  }
}

// On failure the bytes that were there stay unread, since m_lpBufCur moves on only in the callers.
void CArchive::Require(UINT count) {
  CheckLoading();
  if (static_cast<UINT>(m_lpBufMax - m_lpBufCur) >= count) return;
  FillBuffer(count);
  if (static_cast<UINT>(m_lpBufMax - m_lpBufCur) < count) Throw(CArchiveException::endOfFile);
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckLoading();
  BYTE* out = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    UINT buffered = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    if (buffered == 0) {
      if (m_pFile == nullptr) break;
      UINT left = count - done;
      // Only whole multiples of the buffer size bypass the buffer. With an empty 4096-byte buffer
      // and 10000 bytes wanted, 8192 are requested directly and the last 1808 go through
      // FillBuffer, which can read ahead for later calls. A short direct read just repeats the
      // loop.
      if (left >= m_nBufSize) {
        // Too big for the buffer: straight from the file.
        UINT got = m_pFile->Read(out + done, left - left % m_nBufSize);
        if (got == 0) break;
        done += got;
        continue;
      }
      FillBuffer(left);
      buffered = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
      if (buffered == 0) break;
    }
    UINT n = std::min(buffered, count - done);
    std::memcpy(out + done, m_lpBufCur, n);
    m_lpBufCur += n;
    done += n;
  }
  return done;
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckStoring();
  if (m_pFile == nullptr) Throw(CArchiveException::genericException);
  const BYTE* in = static_cast<const BYTE*>(buffer);
  while (count > 0) {
    UINT room = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    // Earlier bytes must reach the file before a direct write, or the order would break. With an
    // empty 4096-byte buffer, 10000 bytes go out as 4096 through the buffer and 5904 directly; of
    // 5000 bytes, the last 904 stay buffered.
    if (room == 0) {
      Flush();
      if (count >= m_nBufSize) {
        m_pFile->Write(in, count);
        return;
      }
      continue;
    }
    UINT n = std::min(room, count);
    std::memcpy(m_lpBufCur, in, n);
    m_lpBufCur += n;
    in += n;
    count -= n;
  }
}

void CArchive::EnsureAvailable(ULONGLONG count) {
  CheckLoading();
  ULONGLONG buffered = static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur);
  if (count <= buffered) return;
  if (m_pFile == nullptr) Throw(CArchiveException::endOfFile);
  ULONGLONG length = 0;
  ULONGLONG position = 0;
  try {
    length = m_pFile->GetLength();
    position = m_pFile->GetPosition();
  } catch (CException* e) {
    // No length to compare with; the chunked reads below bound the memory.
    e->Delete();
    return;
  }
  // The file position is already past the buffered bytes, so they are counted apart. With 1000
  // wanted, 300 buffered, length 5000 and position 4500, the missing 700 exceed the remaining 500
  // and this throws. The early return above keeps the subtraction from wrapping.
  ULONGLONG inFile = length > position ? length - position : 0;
  if (count - buffered > inFile) Throw(CArchiveException::endOfFile);
}

std::vector<BYTE> CArchive::ReadBlock(ULONGLONG count) {
  EnsureAvailable(count);
  std::vector<BYTE> data;
  // A count of 150000 is read as 65536, 65536 and 18928 bytes; a count of 0 gives an empty vector.
  while (data.size() < count) {
    size_t old = data.size();
    size_t piece = static_cast<size_t>(std::min<ULONGLONG>(kReadChunk, count - old));
    data.resize(old + piece);
    if (Read(data.data() + old, static_cast<UINT>(piece)) != piece) Throw(CArchiveException::endOfFile);
  }
  return data;
}

CArchive& CArchive::WriteValue(BYTE value) {
  Write(&value, 1);
  return *this;
}

CArchive& CArchive::WriteValue(WORD value) {
  BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  Write(b, 2);
  return *this;
}

CArchive& CArchive::WriteValue(DWORD value) {
  BYTE b[4];
  // Shifting makes the result independent of the host's byte order: 0x12345678 is stored as 78 56
  // 34 12.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  Write(b, 4);
  return *this;
}

CArchive& CArchive::WriteValue(ULONGLONG value) {
  BYTE b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  Write(b, 8);
  return *this;
}

BYTE CArchive::ReadByte() {
  Require(1);
  return *m_lpBufCur++;
}

WORD CArchive::ReadWord() {
  Require(2);
  WORD v = static_cast<WORD>(m_lpBufCur[0] | (m_lpBufCur[1] << 8));
  m_lpBufCur += 2;
  return v;
}

DWORD CArchive::ReadDWord() {
  Require(4);
  DWORD v = 0;
  // Runs from the highest byte down to undo WriteValue. Require has made all four bytes
  // contiguous, even when the value crossed a buffer refill.
  for (int i = 3; i >= 0; --i) v = (v << 8) | m_lpBufCur[i];
  m_lpBufCur += 4;
  return v;
}

ULONGLONG CArchive::ReadQWord() {
  Require(8);
  ULONGLONG v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | m_lpBufCur[i];
  m_lpBufCur += 8;
  return v;
}

CArchive& CArchive::operator<<(bool value) { return WriteValue(static_cast<BYTE>(value ? 1 : 0)); }

CArchive& CArchive::operator>>(bool& value) {
  value = ReadByte() != 0;
  return *this;
}

CArchive& CArchive::operator<<(float value) {
  DWORD bits;
  static_assert(sizeof(bits) == sizeof(value));
  // Copies the bit pattern, not the numeric value, so 1.0f becomes 0x3F800000 and negative zero
  // keeps its sign.
  std::memcpy(&bits, &value, sizeof(bits));
  return WriteValue(bits);
}

CArchive& CArchive::operator<<(double value) {
  ULONGLONG bits;
  static_assert(sizeof(bits) == sizeof(value));
  std::memcpy(&bits, &value, sizeof(bits));
  return WriteValue(bits);
}

CArchive& CArchive::operator>>(float& value) {
  DWORD bits = ReadDWord();
  std::memcpy(&value, &bits, sizeof(value));
  return *this;
}

CArchive& CArchive::operator>>(double& value) {
  ULONGLONG bits = ReadQWord();
  std::memcpy(&value, &bits, sizeof(value));
  return *this;
}
