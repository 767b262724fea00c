// CStdioFile: the framework's text file. Text is stored as 8-bit text in the
// device ANSI code page. Unless the open flags say typeBinary, the file is in
// text mode: a line feed is written as carriage return and line feed, and
// that pair is read back as a line feed. The class keeps no buffer of its
// own, so the file position is always that of the underlying file.
#pragma once

#include "platform/objects/cfile.h"

class CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
 public:
  CStdioFile();
  // Opens at once; throws CFileException on failure.
  CStdioFile(LPCWSTR fileName, UINT openFlags);

  BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr) override;

  // Writes the text; each line feed becomes a line end in text mode.
  virtual void WriteString(LPCWSTR text);
  // Reads up to maxChars - 1 characters, stopping after a line feed (which
  // stays in the buffer). Null at the end of the file.
  virtual LPWSTR ReadString(LPWSTR buffer, UINT maxChars);
  // Reads one whole line without its line end. FALSE at the end of the file.
  virtual BOOL ReadString(CString& text);

 protected:
  BOOL m_bTextMode = FALSE;

 private:
  // One line's bytes, line feed included; false at the end of the file.
  bool ReadLineBytes(std::string& bytes, size_t maxBytes);
};
