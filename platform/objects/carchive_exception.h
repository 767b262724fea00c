// The archive's exception: thrown (as a pointer) by CArchive when the data ends
// early or does not make sense. File-level I/O errors stay CFileException.
#pragma once

#include "platform/base/cstring.h"
#include "platform/objects/cexception.h"

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none = 0,
    genericException = 1,
    readOnly = 2,   // a write on a loading archive
    endOfFile = 3,  // the data ended before the value was complete
    writeOnly = 4,  // a read on a storing archive
    badIndex = 5,   // an object or class reference outside what was loaded
    badClass = 6,   // an unknown class, or one of the wrong kind
    badSchema = 7,  // a stored schema the program's class does not accept
  };

  explicit CArchiveException(int cause = none, LPCWSTR archiveName = nullptr)
      : m_cause(cause), m_strFileName(archiveName) {}

  BOOL GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

  int m_cause;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCWSTR archiveName = nullptr);
