/*
 * Implements three registry operations as command objects that can be filled in, serialized,
 * copied and run. A typed call such as CreateKey or WriteValue stores its arguments in the
 * members, calls Send and returns m_lResult, so arguments and answer share one object. Execute
 * works from those members and writes the outcome back into them. Serialize and CopyFrom carry the
 * same members, so a new one needs a line in both.
 */
#include "admin_commands/registry_commands.h"

#include "serialization/archive_values.h"

IMPLEMENT_SERIAL(CAF_RegCreateKey, CAdminFunctionClient, 0)
IMPLEMENT_SERIAL(CAF_RegWriteValue, CAdminFunctionClient, 0)
IMPLEMENT_SERIAL(CAF_RegDeleteValue, CAdminFunctionClient, 0)

// ---- CAF_RegCreateKey

CAF_RegCreateKey::CAF_RegCreateKey() : m_SecurityAttributes{0, nullptr, FALSE} {}

// Delegates to the default constructor because the security attributes have no initializer in the
// class. The base part is default constructed as well: CopyFrom copies this class's own members
// only.
CAF_RegCreateKey::CAF_RegCreateKey(const CAF_RegCreateKey& other) : CAF_RegCreateKey() { CopyFrom(other); }

CAF_RegCreateKey& CAF_RegCreateKey::operator=(const CAF_RegCreateKey& other) {
  CopyFrom(other);
  return *this;
}

// Base part, then version header, then members: a reader consumes them in this order, so moving or
// adding a line changes the layout for both sides.
void CAF_RegCreateKey::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeRootKey(ar, m_hRootKey);
  SerializeField(ar, m_strKeyPath);
  SerializeField(ar, m_strClass);
  SerializeField(ar, m_dwOptions);
  SerializeField(ar, m_dwDisposition);
  SerializeField(ar, m_lResult);
  SerializeField(ar, m_samDesired);
  SerializeSecurityAttributes(ar, m_SecurityAttributes);
}

void CAF_RegCreateKey::CopyFrom(const CAdminFunctionClient& other) {
  // A command of another kind leaves this one untouched, with no report to the caller. The kind
  // check is also what makes the cast below valid.
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_RegCreateKey))) return;
  const auto& o = static_cast<const CAF_RegCreateKey&>(other);
  m_hRootKey = o.m_hRootKey;
  m_strKeyPath = o.m_strKeyPath;
  m_strClass = o.m_strClass;
  m_dwOptions = o.m_dwOptions;
  m_samDesired = o.m_samDesired;
  m_SecurityAttributes = o.m_SecurityAttributes;
  m_dwDisposition = o.m_dwDisposition;
  m_lResult = o.m_lResult;
}

void CAF_RegCreateKey::Execute() {
  // The descriptor is not handed on: this registry keeps no access-control
  // lists, and a loaded descriptor value is the address of nothing here.
  SECURITY_ATTRIBUTES attributes = m_SecurityAttributes;
  attributes.lpSecurityDescriptor = nullptr;
  // A length of 0 stands for no attributes: a fresh command holds {0, nullptr, FALSE} and passes
  // null. With any other length the local copy goes in, so the inherit flag still counts.
  LPSECURITY_ATTRIBUTES passed = m_SecurityAttributes.nLength != 0 ? &attributes : nullptr;

  // The registry takes the class as a writable buffer; it gets a copy.
  std::u16string classBuffer = m_strClass.str();
  HKEY key = nullptr;
  // A local takes the answer so that a failed call leaves m_dwDisposition as it was.
  DWORD disposition = m_dwDisposition;
  LONG rc = RegCreateKeyEx(m_hRootKey, m_strKeyPath, 0, classBuffer.data(), m_dwOptions, m_samDesired, passed, &key,
                           &disposition);
  if (rc != ERROR_SUCCESS) {
    // The result carries no code; the caller may still ask the thread why.
    SetLastError(static_cast<DWORD>(rc));
    m_lResult = 0;
    return;
  }
  m_dwDisposition = disposition;
  m_lResult = 1;
  RegCloseKey(key);
}

LONG CAF_RegCreateKey::CreateKey(HKEY rootKey, LPCWSTR keyPath, CString& className, DWORD options, REGSAM access,
                                 const SECURITY_ATTRIBUTES* securityAttributes, LPDWORD disposition) {
  m_hRootKey = rootKey;
  m_strKeyPath = keyPath;
  m_strClass = className;
  m_dwOptions = options;
  m_samDesired = access;
  if (securityAttributes != nullptr) m_SecurityAttributes = *securityAttributes;
  Send(0);
  className = m_strClass;
  // When Execute fails this is the value from before the call, 0 in a fresh command, so it means
  // something only when the result is 1.
  if (disposition != nullptr) *disposition = m_dwDisposition;
  return m_lResult;
}

void CAF_RegCreateKey::Reset() {}

// ---- CAF_RegWriteValue

CAF_RegWriteValue::CAF_RegWriteValue(const CAF_RegWriteValue& other) : CAdminFunctionClient() { CopyFrom(other); }

CAF_RegWriteValue& CAF_RegWriteValue::operator=(const CAF_RegWriteValue& other) {
  CopyFrom(other);
  return *this;
}

void CAF_RegWriteValue::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeRootKey(ar, m_hRootKey);
  SerializeField(ar, m_strKeyPath);
  SerializeField(ar, m_strValueName);
  SerializeField(ar, m_dwType);
  if (ar.IsStoring()) {
    ar << m_dwDataSize;
    if (m_dwDataSize != 0) ar.Write(m_data.data(), m_dwDataSize);
  } else {
    DWORD size = 0;
    ar >> size;
    // The size comes from outside: the bytes must be there before the buffer grows to hold them.
    std::vector<BYTE> data = ar.ReadBlock(size);
    // Swapped in only after the whole block has been read: if the read throws, the old buffer and
    // its size still agree.
    m_data.swap(data);
    m_dwDataSize = size;
  }
  SerializeField(ar, m_lResult);
}

void CAF_RegWriteValue::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_RegWriteValue))) return;
  const auto& o = static_cast<const CAF_RegWriteValue&>(other);
  m_hRootKey = o.m_hRootKey;
  m_strKeyPath = o.m_strKeyPath;
  m_strValueName = o.m_strValueName;
  m_dwType = o.m_dwType;
  m_data = o.m_data;
  m_dwDataSize = o.m_dwDataSize;
  m_lResult = o.m_lResult;
}

void CAF_RegWriteValue::Execute() {
  HKEY key = nullptr;
  // Open, never create: writing under a missing key fails.
  LONG rc = RegOpenKeyEx(m_hRootKey, m_strKeyPath, 0, KEY_WRITE, &key);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetValueEx(key, m_strValueName, 0, m_dwType, GetData(), m_dwDataSize);
    // Closed before the last error is set below, so the close cannot replace the code the caller
    // reads; its own return value is ignored.
    RegCloseKey(key);
  }
  m_lResult = rc == ERROR_SUCCESS ? 1 : 0;
  // The result carries no code; the caller may still ask the thread why.
  if (rc != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(rc));
}

LONG CAF_RegWriteValue::WriteValue(HKEY rootKey, LPCWSTR keyPath, LPCWSTR valueName, DWORD type, const BYTE* data,
                                   DWORD dataSize) {
  m_hRootKey = rootKey;
  m_strKeyPath = keyPath;
  m_strValueName = valueName;
  m_dwType = type;
  // A size without bytes behind it is the caller's mistake, not an empty value.
  if (data == nullptr && dataSize != 0) {
    // Buffer and size are cleared together to keep them equal, and the command is not sent.
    m_data.clear();
    m_dwDataSize = 0;
    m_lResult = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return m_lResult;
  }
  // The copy is made before m_data changes, so `data` may point into this command's own buffer,
  // for example at what GetData returned. Null with size 0 gives an empty vector.
  std::vector<BYTE> copy(data, data + dataSize);
  m_data.swap(copy);
  m_dwDataSize = dataSize;
  Send(0);
  return m_lResult;
}

void CAF_RegWriteValue::Reset() {}

// ---- CAF_RegDeleteValue

CAF_RegDeleteValue::CAF_RegDeleteValue(const CAF_RegDeleteValue& other) : CAdminFunctionClient() { CopyFrom(other); }

CAF_RegDeleteValue& CAF_RegDeleteValue::operator=(const CAF_RegDeleteValue& other) {
  CopyFrom(other);
  return *this;
}

void CAF_RegDeleteValue::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeRootKey(ar, m_hRootKey);
  SerializeField(ar, m_strKeyPath);
  SerializeField(ar, m_strValueName);
  SerializeField(ar, m_lResult);
}

void CAF_RegDeleteValue::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_RegDeleteValue))) return;
  const auto& o = static_cast<const CAF_RegDeleteValue&>(other);
  m_hRootKey = o.m_hRootKey;
  m_strKeyPath = o.m_strKeyPath;
  m_strValueName = o.m_strValueName;
  m_lResult = o.m_lResult;
}

void CAF_RegDeleteValue::Execute() {
  // Set first so that both failing paths below report 0; a missing key, a missing value and a
  // refused access look the same to the caller.
  m_lResult = 0;
  HKEY key = nullptr;
  if (RegOpenKeyEx(m_hRootKey, m_strKeyPath, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  if (RegDeleteValue(key, m_strValueName) == ERROR_SUCCESS) m_lResult = 1;
  RegCloseKey(key);
}

LONG CAF_RegDeleteValue::DeleteValue(HKEY rootKey, LPCWSTR keyPath, LPCWSTR valueName) {
  m_hRootKey = rootKey;
  m_strKeyPath = keyPath;
  m_strValueName = valueName;
  Send(0);
  return m_lResult;
}

void CAF_RegDeleteValue::Reset() {}
