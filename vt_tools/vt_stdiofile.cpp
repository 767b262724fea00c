/*
 * Reads and writes text whose encoding is settled in Open, which compares the first two bytes with
 * the mark and leaves the result in m_nFormat for the string methods to branch on. The line
 * readers read a block, look for its first line feed and seek back to just behind it, so the file
 * position carries the progress from one call to the next. The WriteAll methods empty the file
 * first and set the format to what they wrote.
 */
#include "vt_tools/vt_stdiofile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/codepage.h"

IMPLEMENT_DYNAMIC(VT_CStdioFile, CStdioFile)

namespace {

const BYTE kMark[2] = {0xFF, 0xFE};  // 0xFEFF, little-endian

size_t Length(LPCWSTR text, UINT count) { return count != 0 ? count : (text != nullptr ? wcslen(text) : 0); }

}  // namespace

VT_CStdioFile::VT_CStdioFile(LPCWSTR fileName, UINT openFlags, DWORD format) {
  CFileException error;
  if (!Open(fileName, openFlags, format, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, fileName);
}

BOOL VT_CStdioFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  return Open(fileName, openFlags, 0, error);
}

BOOL VT_CStdioFile::Open(LPCWSTR fileName, UINT openFlags, DWORD format, CFileException* error) {
  m_nFormat = format & (formatUnicode | formatAnsi);
  // Neither bit means "detect", with UTF-16 as the default; both bits are read as UTF-16.
  if ((m_nFormat & formatUnicode) != 0 || m_nFormat == 0) m_nFormat = formatUnicode;
  // The caller's flags are kept unchanged because IsTextMode looks for typeText here, although the
  // file itself is opened as binary.
  m_nOpenFlags = openFlags;
  UINT flags = openFlags;
  // Write-only becomes read-write so the mark can be read.
  if ((flags & modeWrite) != 0) flags = (flags & ~UINT{modeWrite}) | modeReadWrite;
  // The class does all text handling itself.
  if (!CFile::Open(fileName, (flags & ~UINT{typeText}) | typeBinary, error)) return FALSE;
  BYTE head[2] = {};
  UINT got = Read(head, 2);
  SeekToBegin();
  bool marked = got == 2 && head[0] == kMark[0] && head[1] == kMark[1];
  if ((m_nFormat & formatUnicode) != 0) {
    // An empty file keeps the requested format. Content without the mark counts as 8-bit, so a
    // file of one byte becomes formatAnsi even when UTF-16 was asked for.
    if (got != 0 && !marked) m_nFormat = formatAnsi;
  } else if (marked) {
    m_nFormat = formatUnicode;
  }
  // The position is 0 here, so this starts a new file or rewrites the same two bytes of a marked
  // one, and leaves the position behind the mark.
  if ((openFlags & 3) != 0 && (m_nFormat & formatUnicode) != 0) Write(kMark, 2);
  return TRUE;
}

void VT_CStdioFile::WriteString(LPCWSTR text) {
  if (!IsAnsi()) {
    WriteStringW(text);
    return;
  }
  if (text == nullptr) return;
  WriteStringA(WideToAnsi(text).c_str());
}

LPWSTR VT_CStdioFile::ReadString(LPWSTR buffer, UINT maxChars) {
  if (buffer == nullptr || maxChars == 0) return nullptr;
  if (!IsAnsi()) return ReadStringW(buffer, maxChars);
  std::vector<char> bytes(maxChars);
  if (ReadStringA(bytes.data(), maxChars) == nullptr) return nullptr;
  std::u16string wide = AnsiToWide(bytes.data());
  // Leaves room for the null: with maxChars 10 at most 9 characters are copied.
  size_t count = std::min<size_t>(wide.size(), maxChars - 1);
  std::copy_n(wide.begin(), count, buffer);
  buffer[count] = 0;
  return buffer;
}

BOOL VT_CStdioFile::ReadString(CString& text) {
  text.Empty();
  WCHAR piece[256];
  for (;;) {
    if (ReadString(piece, 256) == nullptr) break;
    text += piece;
    size_t length = wcslen(piece);
    // A full piece without a final line feed means the line goes on. In UTF-16, 300 characters and
    // a line feed arrive as pieces of 255 and 46.
    if (length != 255 || piece[254] == u'\n') break;
  }
  return !text.IsEmpty();
}

LPWSTR VT_CStdioFile::ReadStringW(LPWSTR buffer, UINT maxChars) {
  if (buffer == nullptr || maxChars == 0) return nullptr;
  // Reading from the start would return the mark as text.
  if ((m_nFormat & formatUnicode) != 0 && GetPosition() < 2) Seek(2, begin);
  ULONGLONG start = GetPosition();
  UINT bytes = Read(buffer, (maxChars - 1) * 2);
  UINT chars = bytes / 2;
  if (chars == 0) return nullptr;
  // An odd last byte is left for the next read.
  if (bytes % 2 != 0) Seek(static_cast<LONGLONG>(start + chars * 2), begin);
  buffer[chars] = 0;
  WCHAR* lf = std::find(buffer, buffer + chars, u'\n');
  if (lf == buffer + chars) return buffer;
  UINT i = static_cast<UINT>(lf - buffer);
  // Gives back what was read beyond the line. With start 2 and "ab" before the line feed, i is 2
  // and the next read begins at byte 8.
  Seek(static_cast<LONGLONG>(start + 2 * i + 2), begin);
  buffer[i + 1] = 0;
  // Shortens the pair in the buffer only; the position is already behind both characters.
  if (IsTextMode() && i > 0 && buffer[i - 1] == u'\r') {
    buffer[i - 1] = u'\n';
    buffer[i] = 0;
  }
  return buffer;
}

LPSTR VT_CStdioFile::ReadStringA(LPSTR buffer, UINT maxBytes) {
  if (buffer == nullptr || maxBytes == 0) return nullptr;
  ULONGLONG start = GetPosition();
  UINT bytes = Read(buffer, maxBytes - 1);
  if (bytes == 0) return nullptr;
  buffer[bytes] = 0;
  char* lf = std::find(buffer, buffer + bytes, '\n');
  if (lf == buffer + bytes) return buffer;
  UINT i = static_cast<UINT>(lf - buffer);
  // Offsets count single bytes here: start 10 and a line feed at index 4 continue at 15.
  Seek(static_cast<LONGLONG>(start + i + 1), begin);
  buffer[i + 1] = 0;
  if (IsTextMode() && i > 0 && buffer[i - 1] == '\r') {
    buffer[i - 1] = '\n';
    buffer[i] = 0;
  }
  return buffer;
}

void VT_CStdioFile::WriteStringW(LPCWSTR text) {
  if (text == nullptr || *text == 0) return;
  // Keeps text from overwriting the mark when the position is at the start.
  if ((m_nFormat & formatUnicode) != 0 && GetPosition() < 2) Seek(2, begin);
  std::u16string_view rest(text);
  if (IsTextMode()) {
    static const WCHAR kLineEnd[2] = {u'\r', u'\n'};
    // Each pass writes the text before a line feed, then the pair. For "a\nb" the loop writes "a"
    // and the line end, and the last Write below adds "b".
    for (size_t lf; (lf = rest.find(u'\n')) != std::u16string_view::npos; rest.remove_prefix(lf + 1)) {
      Write(rest.data(), static_cast<UINT>(lf * 2));
      Write(kLineEnd, sizeof kLineEnd);
    }
  }
  Write(rest.data(), static_cast<UINT>(rest.size() * 2));
}

void VT_CStdioFile::WriteStringA(LPCSTR text) {
  if (text == nullptr || *text == 0) return;
  std::string_view rest(text);
  if (IsTextMode()) {
    for (size_t lf; (lf = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(lf + 1)) {
      Write(rest.data(), static_cast<UINT>(lf));
      Write("\r\n", 2);
    }
  }
  Write(rest.data(), static_cast<UINT>(rest.size()));
}

// Line ends come back as stored, even in text mode, unlike in ReadString.
BOOL VT_CStdioFile::ReadAll(CString& text) {
  text.Empty();
  ULONGLONG length = GetLength();
  if (IsAnsi()) {
    std::vector<char> bytes(static_cast<size_t>(length) + 1);
    SeekToBegin();
    UINT got = Read(bytes.data(), static_cast<UINT>(length));
    bytes[got] = 0;
    text = CString(AnsiToWide(bytes.data()));
    return got == length;
  }
  if (length <= 2) return TRUE;
  Seek(2, begin);
  // Sized in bytes, rounded up to whole characters: an odd length must not overrun.
  UINT bytes = static_cast<UINT>(length - 2);
  WCHAR* buffer = text.GetBuffer(static_cast<int>((bytes + 1) / 2));
  UINT got = Read(buffer, bytes);
  // An odd last byte is left out of the text but counts in the result: a length of 7 reads 5
  // bytes, keeps 2 characters and returns TRUE.
  text.ReleaseBuffer(static_cast<int>(got / 2));
  return length == got + 2ULL;
}

void VT_CStdioFile::WriteAllA(LPCWSTR text, UINT count) {
  // Converted before the file is emptied, so an exception here leaves the old content in place.
  std::string bytes = WideToAnsi(std::u16string_view(text != nullptr ? text : u"", Length(text, count)));
  SetLength(0);
  SeekToBegin();
  Write(bytes.data(), static_cast<UINT>(bytes.size()));
  m_nFormat = formatAnsi;
}

void VT_CStdioFile::WriteAllW(LPCWSTR text, UINT count) {
  // Null text counts as empty whatever the count, which leaves a file holding just the mark.
  size_t n = text != nullptr ? Length(text, count) : 0;
  SetLength(0);
  SeekToBegin();
  Write(kMark, 2);
  Write(text, static_cast<UINT>(n * 2));
  // Later WriteString and ReadString calls must follow the new content, not the format found by
  // Open.
  m_nFormat = formatUnicode;
}

void VT_CStdioFile::WriteAll(LPCWSTR text, UINT count) {
  // Keeps the current format; line feeds are written as they are, without translation.
  if (IsAnsi()) WriteAllA(text, count);
  else WriteAllW(text, count);
}
