// The registry commands: create (or open) a key, write one value, delete one
// value. Each Execute opens what it needs, does one operation and closes the
// key again; no key handle outlives it. Failures end as result 0; the
// registry's error code is not kept.
#pragma once

#include <vector>

#include "admin_commands/admin_function_client.h"
#include "platform/base/cstring.h"
#include "platform/registry/winreg.h"

class CAF_RegCreateKey : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_RegCreateKey)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_RegCreateKey();
  CAF_RegCreateKey(const CAF_RegCreateKey& other);
  CAF_RegCreateKey& operator=(const CAF_RegCreateKey& other);
  ~CAF_RegCreateKey() override = default;

  // Wire order: root, key path, class, options, disposition, result, access
  // mask, security attributes (the last two after the result).
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  void Execute() override;

  // `securityAttributes` null keeps the stored ones (zero in a fresh command);
  // `className` comes back as the command holds it; `disposition` (optional)
  // receives 1 for a new key, 2 for an existing one.
  virtual LONG CreateKey(HKEY rootKey, LPCWSTR keyPath, CString& className, DWORD options, REGSAM access,
                         const SECURITY_ATTRIBUTES* securityAttributes, LPDWORD disposition);
  virtual void Reset();

  HKEY m_hRootKey = nullptr;
  CString m_strKeyPath;
  CString m_strClass;
  DWORD m_dwOptions = 0;
  REGSAM m_samDesired = 0;
  // Used only when its length member is non-zero.
  SECURITY_ATTRIBUTES m_SecurityAttributes;
  DWORD m_dwDisposition = 0;
  LONG m_lResult = 0;
};

class CAF_RegWriteValue : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_RegWriteValue)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_RegWriteValue() = default;
  CAF_RegWriteValue(const CAF_RegWriteValue& other);
  CAF_RegWriteValue& operator=(const CAF_RegWriteValue& other);
  ~CAF_RegWriteValue() override = default;

  // Wire order: root, key path, value name, type, data size, data (absent when
  // the size is 0), result.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  void Execute() override;

  // Writes into an existing key only. `data` addresses `dataSize` bytes, which
  // the command copies into its own buffer (replacing the previous one). A
  // null `data` with a non-zero size writes nothing and returns 0, with
  // ERROR_INVALID_PARAMETER as the last error.
  virtual LONG WriteValue(HKEY rootKey, LPCWSTR keyPath, LPCWSTR valueName, DWORD type, const BYTE* data,
                          DWORD dataSize);
  virtual void Reset();

  const BYTE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

  HKEY m_hRootKey = nullptr;
  CString m_strKeyPath;
  CString m_strValueName;
  DWORD m_dwType = 0;
  // The command's one data buffer; m_dwDataSize always equals its size.
  std::vector<BYTE> m_data;
  DWORD m_dwDataSize = 0;
  LONG m_lResult = 0;
};

class CAF_RegDeleteValue : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_RegDeleteValue)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_RegDeleteValue() = default;
  CAF_RegDeleteValue(const CAF_RegDeleteValue& other);
  CAF_RegDeleteValue& operator=(const CAF_RegDeleteValue& other);
  ~CAF_RegDeleteValue() override = default;

  // Wire order: root, key path, value name, result.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  void Execute() override;

  virtual LONG DeleteValue(HKEY rootKey, LPCWSTR keyPath, LPCWSTR valueName);
  virtual void Reset();

  HKEY m_hRootKey = nullptr;
  CString m_strKeyPath;
  CString m_strValueName;
  LONG m_lResult = 0;
};
