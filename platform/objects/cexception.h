// The framework's exceptions. As on the device they are thrown as pointers to
// heap objects; whoever catches one calls Delete() on it.
#pragma once

#include "platform/objects/cobject.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  // Frees the exception object (the catcher's duty).
  void Delete() { delete this; }
  // Copies a one-line description into `buffer` (at most `maxChars` including the zero).
  virtual BOOL GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext = nullptr) const;
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  BOOL GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
};

class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  BOOL GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
};

// Raised by a program to abandon an operation after it told the user why.
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

// A failure reported by a COM call, with its status code.
class COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(HRESULT status = 0) : m_sc(status) {}
  HRESULT m_sc;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();

// Copies `text` into a caller buffer of `maxChars` characters, always terminated.
BOOL CopyExceptionText(const char16_t* text, LPWSTR buffer, UINT maxChars);
