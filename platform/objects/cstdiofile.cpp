/*
 * Moves wide text to and from 8-bit file bytes on top of the Read, Write and Seek of CFile. Open
 * settles m_bTextMode, which decides whether line ends are translated in both directions. Both
 * ReadString forms draw on ReadLineBytes, which reads ahead in chunks and then seeks back to just
 * after the line feed, so the next call starts on the next line.
 */
#include "platform/objects/cstdiofile.h"

#include <algorithm>
#include <string>

#include "platform/base/codepage.h"

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCWSTR fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

BOOL CStdioFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  m_bTextMode = (openFlags & typeBinary) == 0;
  // The two mode flags are consumed here and stripped, so the base class never sees them.
  return CFile::Open(fileName, openFlags & ~(typeText | typeBinary), error);
}

void CStdioFile::WriteString(LPCWSTR text) {
  if (text == nullptr) return;
  std::string bytes = WideToAnsi(text);
  if (m_bTextMode) {
    std::string translated;
    translated.reserve(bytes.size());
    for (char c : bytes) {
      // The bytes of "a\nb" grow from 3 to 4, with a carriage return put in before the line feed.
      if (c == '\n') translated += '\r';
      translated += c;
    }
    bytes.swap(translated);
  }
  Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

bool CStdioFile::ReadLineBytes(std::string& bytes, size_t maxBytes) {
  bytes.clear();
  char chunk[256];
  while (bytes.size() < maxBytes) {
    ULONGLONG start = GetPosition();
    UINT want = static_cast<UINT>(std::min(sizeof chunk, maxBytes - bytes.size()));
    UINT got = Read(chunk, want);
    if (got == 0) break;
    char* lf = std::find(chunk, chunk + got, '\n');
    if (lf != chunk + got) {
      UINT used = static_cast<UINT>(lf - chunk) + 1;
      bytes.append(chunk, used);
      // Gives back what was read past the line. If "ab\ncd" was read at position 100, used is 3
      // and the file is left at 103.
      Seek(static_cast<LONGLONG>(start + used), begin);
      break;
    }
    bytes.append(chunk, got);
  }
  if (m_bTextMode && bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' && bytes.back() == '\n') {
    bytes.erase(bytes.size() - 2, 1);
  }
  return !bytes.empty();
}

LPWSTR CStdioFile::ReadString(LPWSTR buffer, UINT maxChars) {
  if (buffer == nullptr || maxChars == 0) return nullptr;
  std::string bytes;
  if (!ReadLineBytes(bytes, maxChars - 1)) return nullptr;
  std::u16string text = AnsiToWide(bytes);
  size_t count = std::min<size_t>(text.size(), maxChars - 1);
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = 0;
  return buffer;
}

BOOL CStdioFile::ReadString(CString& text) {
  text.Empty();
  std::string bytes;
  std::string piece;
  // Tells an empty line, which returns TRUE with empty text, from the end of the file. A line over
  // 4096 bytes arrives in several pieces and is converted only once joined.
  bool any = false;
  while (ReadLineBytes(piece, 4096)) {
    any = true;
    bytes += piece;
    if (bytes.back() == '\n') break;
  }
  if (!any) return FALSE;
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  // A pair split between two pieces was not collapsed by ReadLineBytes, so its carriage return is
  // still here.
  if (m_bTextMode && !bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  text = CString(AnsiToWide(bytes));
  return TRUE;
}
