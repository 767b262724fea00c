/*
 * Holds the run-time class records and fixed messages of the basic exceptions, plus the helpers
 * that throw two of them from the heap. Each message method here clears the help context and
 * passes its text to CopyExceptionText, which alone deals with the buffer's limits.
 */
#include "platform/objects/cexception.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)

BOOL CopyExceptionText(const char16_t* text, LPWSTR buffer, UINT maxChars) {
  // A zero size must stop here, because the terminator below is written even when no character is
  // copied.
  if (buffer == nullptr || maxChars == 0) return FALSE;
  UINT i = 0;
  // One place is kept for the terminator, so a longer text is cut: with maxChars 4, "Out of
  // memory." becomes "Out" and a zero.
  for (; i + 1 < maxChars && text[i] != 0; ++i) buffer[i] = text[i];
  buffer[i] = 0;
  return TRUE;
}

BOOL CException::GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext) const {
  if (helpContext != nullptr) *helpContext = 0;
  return CopyExceptionText(u"An unknown error occurred.", buffer, maxChars);
}

BOOL CMemoryException::GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext) const {
  if (helpContext != nullptr) *helpContext = 0;
  return CopyExceptionText(u"Out of memory.", buffer, maxChars);
}

BOOL CNotSupportedException::GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext) const {
  if (helpContext != nullptr) *helpContext = 0;
  return CopyExceptionText(u"The operation is not supported.", buffer, maxChars);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
