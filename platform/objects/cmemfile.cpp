/*
 * Keeps a file's bytes in one heap block and tracks a position, a length and a buffer size over
 * it. Write and SetLength call GrowFile when the block is too small, and GrowFile obtains memory
 * through the virtual Alloc and Realloc. The length may be smaller than the buffer, and the
 * position may lie past the length; Read then returns nothing, while Write fills the gap with
 * zeros.
 */
#include "platform/objects/cmemfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/base/winerror.h"

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : m_nGrowBytes(growBytes) {
  Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile() {
  if (m_lpBuffer != nullptr) Close();
}

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
  if (m_lpBuffer != nullptr) Close();
  m_nGrowBytes = growBytes;
  m_nPosition = 0;
  m_nBufferSize = size;
  // A fixed buffer is full of data; a growable one starts empty.
  m_nFileSize = growBytes == 0 ? size : 0;
  m_lpBuffer = buffer;
  // Close must not free the caller's block, so ownership is switched off here, after the earlier
  // buffer has been closed under its own setting.
  m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach() {
  BYTE* buffer = m_lpBuffer;
  // Clearing the pointer keeps a later Close or the destructor from freeing the block that the
  // caller now holds.
  m_lpBuffer = nullptr;
  m_nFileSize = 0;
  m_nBufferSize = 0;
  m_nPosition = 0;
  return buffer;
}

BOOL CMemFile::Open(LPCWSTR, UINT, CFileException* error) {
  // A memory file has no name to open.
  if (error != nullptr) {
    error->m_cause = CFileException::genericException;
    error->m_lOsError = ERROR_NOT_SUPPORTED;
  }
  return FALSE;
}

BYTE* CMemFile::Alloc(SIZE_T bytes) { return static_cast<BYTE*>(std::malloc(bytes)); }
BYTE* CMemFile::Realloc(BYTE* block, SIZE_T bytes) { return static_cast<BYTE*>(std::realloc(block, bytes)); }
void CMemFile::Free(BYTE* block) { std::free(block); }

void CMemFile::GrowFile(SIZE_T newLength) {
  if (newLength <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();
  // The next multiple of the growth step past the buffer's size, in one step.
  SIZE_T steps = (newLength - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
  // Checked by division before multiplying, so the new size cannot wrap. With an empty buffer, a
  // step of 1024 and newLength 1500, steps is 2 and the size becomes 2048.
  if (steps > (std::numeric_limits<SIZE_T>::max() - m_nBufferSize) / m_nGrowBytes) AfxThrowMemoryException();
  SIZE_T size = m_nBufferSize + steps * m_nGrowBytes;
  BYTE* grown = m_lpBuffer == nullptr ? Alloc(size) : Realloc(m_lpBuffer, size);
  // The member still holds the old block here, since a failed realloc leaves that block allocated.
  if (grown == nullptr) AfxThrowMemoryException();
  m_lpBuffer = grown;
  m_nBufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  // Returning early at or past the end also keeps the unsigned subtraction below from wrapping.
  if (count == 0 || m_nPosition >= m_nFileSize) return 0;
  SIZE_T n = std::min<SIZE_T>(count, m_nFileSize - m_nPosition);
  std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  // A position sought far out cannot wrap the end round to a small number.
  if (m_nPosition > std::numeric_limits<SIZE_T>::max() - count) AfxThrowMemoryException();
  SIZE_T end = m_nPosition + count;
  // Growth comes before any change of position or length, so a throw leaves both as they were.
  if (end > m_nBufferSize) GrowFile(end);
  // With length 10 and position 16, bytes 10 to 15 are cleared, because grown memory has no
  // defined content.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = end;
  if (end > m_nFileSize) m_nFileSize = end;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_nPosition)
                                                       : static_cast<LONGLONG>(m_nFileSize);
  LONGLONG target = base + offset;
  if (target < 0 || from > end) AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK);
  // A target past the end is accepted and allocates nothing until a write needs the space.
  m_nPosition = static_cast<SIZE_T>(target);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength) {
  if (newLength > m_nBufferSize) GrowFile(static_cast<SIZE_T>(newLength));
  if (newLength > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, newLength - m_nFileSize);
  // Truncation pulls the position back to the new end; the buffer keeps its size.
  if (m_nPosition > newLength) m_nPosition = static_cast<SIZE_T>(newLength);
  m_nFileSize = static_cast<SIZE_T>(newLength);
}

void CMemFile::Close() {
  if (m_lpBuffer != nullptr && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = 0;
  m_nFileSize = 0;
  m_nPosition = 0;
}

void CMemFile::Abort() { Close(); }
