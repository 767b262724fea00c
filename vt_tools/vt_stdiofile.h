// VT_CStdioFile: a text file in 8-bit text (device ANSI code page) or UTF-16
// little-endian text behind the byte-order mark 0xFEFF. Open recognises the
// format, writes the mark into a UTF-16 file opened for writing, and the
// class translates line ends itself in text mode (typeText): a line feed is
// stored as carriage return and line feed, and that pair reads back as a line
// feed. Unlike the framework's class, read lines keep their line feed.
#pragma once

#include "platform/objects/cstdiofile.h"

class VT_CStdioFile : public CStdioFile {
  DECLARE_DYNAMIC(VT_CStdioFile)
 public:
  enum : DWORD { formatUnicode = 1, formatAnsi = 2 };

  VT_CStdioFile() = default;
  // Throws CFileException (cause, OS error, file name) when the open fails.
  VT_CStdioFile(LPCWSTR fileName, UINT openFlags, DWORD format);

  void WriteString(LPCWSTR text) override;
  LPWSTR ReadString(LPWSTR buffer, UINT maxChars) override;
  // A whole line, its line feed included; false when nothing was read.
  BOOL ReadString(CString& text) override;
  // Detects the format (format 0).
  BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr) override;

  virtual void WriteStringW(LPCWSTR text);
  virtual LPWSTR ReadStringW(LPWSTR buffer, UINT maxChars);
  virtual void WriteStringA(LPCSTR text);
  virtual LPSTR ReadStringA(LPSTR buffer, UINT maxBytes);
  // format: 0 detect, formatUnicode or formatAnsi; corrected to what the file holds.
  virtual BOOL Open(LPCWSTR fileName, UINT openFlags, DWORD format, CFileException* error);
  // The whole file; true when every byte of it was read.
  virtual BOOL ReadAll(CString& text);
  // Replace the file's content; a count of 0 means the whole text.
  virtual void WriteAllA(LPCWSTR text, UINT count);
  virtual void WriteAllW(LPCWSTR text, UINT count);
  virtual void WriteAll(LPCWSTR text, UINT count);

  DWORD m_nFormat = 0;
  UINT m_nOpenFlags = 0;

 private:
  bool IsAnsi() const { return (m_nFormat & formatAnsi) != 0 && (m_nFormat & formatUnicode) == 0; }
  bool IsTextMode() const { return (m_nOpenFlags & typeText) != 0; }
};
