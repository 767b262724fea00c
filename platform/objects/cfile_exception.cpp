/*
 * Translates Win32 error codes into the smaller set of file causes, throws them as heap
 * exceptions, and words them for the user. ThrowOsError derives the cause from the system code,
 * while AfxThrowFileException takes a cause the caller has already chosen. Both keep the system
 * code beside the cause, since the translation loses detail.
 */
#include "platform/objects/cfile_exception.h"

#include "platform/base/winerror.h"

IMPLEMENT_DYNAMIC(CFileException, CException)

int CFileException::OsErrorToException(LONG osError) {
  // Several codes share one cause, so the mapping cannot be reversed: a file that already exists
  // and a write-protected disk both come out as accessDenied. Codes not listed become
  // genericException.
  switch (osError) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
  }
}

void CFileException::ThrowOsError(LONG osError, LPCWSTR fileName) {
  throw new CFileException(OsErrorToException(osError), osError, fileName);
}

void AfxThrowFileException(int cause, LONG osError, LPCWSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}

BOOL CFileException::GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext) const {
  static const char16_t* const kTexts[] = {
      u"No error occurred.",
      u"An unspecified error occurred while accessing %s.",
      u"%s was not found.",
      u"%s contains an incorrect path.",
      u"%s could not be opened because there are too many open files.",
      u"Access to %s was denied.",
      u"An incorrect file handle was associated with %s.",
      u"%s could not be removed because it is the current directory.",
      u"%s could not be created because the directory is full.",
      u"Seek failed on %s.",
      u"A hardware I/O error was reported while accessing %s.",
      u"A sharing violation occurred while accessing %s.",
      u"A locking violation occurred while accessing %s.",
      u"Disk full while accessing %s.",
      u"An attempt was made to access %s past its end.",
  };
  if (helpContext != nullptr) *helpContext = 0;
  // Rows of kTexts are matched to the enum by position, 0 to 14, so a new cause needs its text at
  // the same index and a raised upper bound here. Anything outside the range, such as 20 or -1,
  // uses row 1.
  int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : genericException;
  CString name = m_strFileName.IsEmpty() ? CString(u"an unnamed file") : m_strFileName;
  CString text;
  // The file name goes in as an argument, not as part of the format, so a percent sign in it is
  // printed as it stands.
  text.Format(kTexts[cause], name);
  return CopyExceptionText(text, buffer, maxChars);
}
