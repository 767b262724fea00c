// The value functions of the registry: query, set, delete, enumerate.
#include <cstring>

#include "platform/registry/winreg.h"
#include "platform/registry/winreg_call.h"

using namespace winreg_detail;

namespace {

// Serves the value functions by passing the resolved key id and a view of the caller's name to the
// store while a Call holds its lock. A null name and an empty one are the same name here. Queries
// and enumeration first fetch a StoredValue, then fill the caller's buffers from it, so the size
// rules are the same for both.
std::u16string_view NameOf(LPCWSTR name) { return name != nullptr ? std::u16string_view(name) : std::u16string_view(); }

// The data half of a query: size only without a buffer, ERROR_MORE_DATA with
// the size needed when the buffer is short (the buffer is then left alone).
LONG CopyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD size) {
  DWORD needed = static_cast<DWORD>(data.size());
  // Without a buffer even a null size is accepted, which lets a caller ask for the type alone.
  if (buffer == nullptr) {
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
  }
  // Callers have already refused a buffer without a size, so *size can be read. Four bytes of data
  // and a *size of 2 give ERROR_MORE_DATA and a *size of 4.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data(), which memcpy must not be given.
  if (needed != 0) std::memcpy(buffer, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize) {
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  Call call(key, KEY_QUERY_VALUE, Needs::kRead);
  if (call.status != ERROR_SUCCESS) return call.status;
  StoredValue value;
  LONG rc = call.store.GetValue(call.open.id, NameOf(valueName), &value);
  if (rc != ERROR_SUCCESS) return rc;
  // Set before the data is copied, so the type is known even when the result is ERROR_MORE_DATA.
  if (type != nullptr) *type = value.type;
  return CopyData(value.data, data, dataSize);
}

LONG RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                   DWORD dataSize) {
  // Null data with a size of 0 is allowed and passes an empty value to the store.
  if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
  // A longer name could be written but never enumerated again.
  if (NameOf(valueName).size() > kRegMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  Call call(key, KEY_SET_VALUE, Needs::kWrite);
  if (call.status != ERROR_SUCCESS) return call.status;
  return call.store.SetValue(call.open.id, NameOf(valueName), type, data, dataSize);
}

LONG RegDeleteValue(HKEY key, LPCWSTR valueName) {
  Call call(key, KEY_SET_VALUE, Needs::kWrite);
  if (call.status != ERROR_SUCCESS) return call.status;
  return call.store.DeleteValue(call.open.id, NameOf(valueName));
}

LONG RegEnumValue(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD /*reserved*/,
                  LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (valueName == nullptr || valueNameLength == nullptr || (data != nullptr && dataSize == nullptr))
    return ERROR_INVALID_PARAMETER;
  Call call(key, KEY_QUERY_VALUE, Needs::kRead);
  if (call.status != ERROR_SUCCESS) return call.status;
  StoredValue value;
  LONG rc = call.store.ValueAt(call.open.id, index, &value);
  if (rc != ERROR_SUCCESS) return rc;
  // The name goes first: if its buffer is short, type and data stay untouched. If only the data
  // buffer is short, *valueNameLength already holds the name's length without terminator and must
  // be set again before a retry.
  if ((rc = CopyName(value.name, valueName, valueNameLength)) != ERROR_SUCCESS) return rc;
  if (type != nullptr) *type = value.type;
  return CopyData(value.data, data, dataSize);
}
