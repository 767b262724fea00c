/*
 * Builds and throws the error raised for bad archive data, then turns its cause code and archive
 * name into a sentence. The thrown object lives on the heap and belongs to whoever catches it.
 */
#include "platform/objects/carchive_exception.h"

IMPLEMENT_DYNAMIC(CArchiveException, CException)

void AfxThrowArchiveException(int cause, LPCWSTR archiveName) {
  throw new CArchiveException(cause, archiveName);
}

BOOL CArchiveException::GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext) const {
  static const char16_t* const kTexts[] = {
      u"No error occurred.",
      u"An unexpected error occurred while reading or writing %s.",
      u"An attempt was made to write to %s while it was being read.",
      u"An attempt was made to read past the end of %s.",
      u"An attempt was made to read from %s while it was being written.",
      u"A reference in %s names an object or class that was not loaded.",
      u"An object in %s is of an unknown or unexpected class.",
      u"An object in %s was stored in a version this program cannot read.",
  };
  if (helpContext != nullptr) *helpContext = 0;
  // The cause can be any int, so it is checked before it indexes kTexts, whose rows follow the
  // enum's order from 0 to 7. A cause of 12 becomes 1, the general text.
  int cause = m_cause >= 0 && m_cause <= badSchema ? m_cause : genericException;
  CString name = m_strFileName.IsEmpty() ? CString(u"the archive") : m_strFileName;
  CString text(kTexts[cause]);
  text.Replace(u"%s", name);
  return CopyExceptionText(text, buffer, maxChars);
}
