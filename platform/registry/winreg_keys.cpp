// The key functions of the registry: open, create, close, flush, delete,
// enumerate subkeys, describe.
//
// Not implemented: volatile keys (REG_OPTION_VOLATILE keys are kept like any
// other), security descriptors (ignored) and links.
#include "platform/registry/key_names.h"
#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "platform/registry/winreg_call.h"

using namespace winreg_detail;

namespace {

// Turns Win32 key calls into operations on the one RegStore. Apart from closing, the functions
// that take a handle build a Call, which holds the store's mutex until they return, and test its
// status before using call.open. A path is split into names before the store is asked, and the key
// id that comes back is turned into a handle carrying the access asked for and the store's
// generation. The functions at the end reach the store itself under the same mutex, for tools and
// tests.
void StoreFileTime(int64_t value, LPFILETIME time) {
  if (time == nullptr) return;
  // Going through uint64_t keeps the sign out of the shift: 0x123456789 gives a low half of
  // 0x23456789 and a high half of 1.
  time->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
  time->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM access, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // Rights of 0 skip the access test in Call, so a handle opened with any mask can be the starting
  // point of a path.
  Call call(key, 0, Needs::kRead);
  if (call.status != ERROR_SUCCESS) return call.status;
  std::vector<std::u16string> names;
  LONG rc = SplitKeyPath(subKey, &names);
  if (rc != ERROR_SUCCESS) return rc;
  // Like a key whose security forbids writing: asking for write access fails at once.
  if ((access & kWriteRights) != 0 && (rc = call.store.CheckWritable()) != ERROR_SUCCESS) return rc;
  KeyId id = 0;
  rc = call.store.Lookup(call.open.id, names, &id);
  // The handle carries the access asked for here, not that of `key`. Opened with KEY_READ
  // (0x20019), it lacks bit 0x0002, so a later RegSetValueEx on it gives ERROR_ACCESS_DENIED.
  if (rc == ERROR_SUCCESS) *result = KeyHandles::Get().Add(id, access, call.store.Generation());
  return rc;
}

LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR className, DWORD /*options*/,
                    REGSAM access, LPSECURITY_ATTRIBUTES /*security*/, PHKEY result, LPDWORD disposition) {
  if (result == nullptr || subKey == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // Only reading is asked for at this point, because an existing key may be opened even when the
  // store is read-only; the checks for writing follow where they are needed.
  Call call(key, 0, Needs::kRead);
  if (call.status != ERROR_SUCCESS) return call.status;
  std::vector<std::u16string> names;
  LONG rc = SplitKeyPath(subKey, &names);
  if (rc != ERROR_SUCCESS) return rc;
  if ((access & kWriteRights) != 0 && (rc = call.store.CheckWritable()) != ERROR_SUCCESS) return rc;
  KeyId id = 0;
  bool created = false;
  // One name inside a batch (a file's keys, one below the other): the write
  // lock is held already, and creating finds an existing key too, with one
  // statement instead of a walk and an insert. A longer path is looked up
  // first, which needs no savepoint when the key exists.
  bool mayCreate = (call.open.access & KEY_CREATE_SUB_KEY) != 0 && !call.store.ReadOnly();
  // Without the right to create, or with a read-only store, the lookup must come first: an
  // existing key still opens then, and only a missing one is refused.
  bool createAtOnce = mayCreate && call.store.InBatch() && names.size() == 1;
  // When creating at once, ERROR_FILE_NOT_FOUND is merely the way into the branch below; no lookup
  // has run.
  rc = createAtOnce ? ERROR_FILE_NOT_FOUND : call.store.Lookup(call.open.id, names, &id);
  if (rc == ERROR_FILE_NOT_FOUND) {
    if ((call.open.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    // Still needed after the check above, which is skipped for an access without write rights:
    // KEY_READ on a missing key in a read-only store is stopped here.
    if ((rc = call.store.CheckWritable()) != ERROR_SUCCESS) return rc;
    rc = call.store.Create(call.open.id, names, className != nullptr ? className : u"", &id, &created);
  }
  if (rc != ERROR_SUCCESS) return rc;
  *result = KeyHandles::Get().Add(id, access, call.store.Generation());
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The predefined roots are constants, not entries in the handle table, so closing one succeeds
  // and changes nothing.
  if (IsRootKey(key)) return ERROR_SUCCESS;
  RegStore& store = RegStore::Get();
  // The lock is taken without a Call, so closing a handle does not depend on the store being
  // ready.
  std::lock_guard<std::recursive_mutex> lock(store.Mutex());
  return KeyHandles::Get().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY key) {
  Call call(key, 0, Needs::kRead);
  if (call.status != ERROR_SUCCESS) return call.status;
  return call.store.Flush();
}

LONG RegDeleteKey(HKEY key, LPCWSTR subKey) {
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  // One of the write rights is enough, so a handle opened with KEY_SET_VALUE alone passes.
  Call call(key, kWriteRights, Needs::kWrite);
  if (call.status != ERROR_SUCCESS) return call.status;
  std::vector<std::u16string> names;
  LONG rc = SplitKeyPath(subKey, &names);
  if (rc != ERROR_SUCCESS) return rc;
  // An empty path means the key of the handle itself, which must not be a predefined root.
  if (names.empty() && IsRootKey(key)) return ERROR_ACCESS_DENIED;
  return call.store.DeleteKey(call.open.id, names);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD /*reserved*/,
                  LPWSTR className, LPDWORD classLength, LPFILETIME lastWriteTime) {
  if (name == nullptr || nameLength == nullptr || (className != nullptr && classLength == nullptr))
    return ERROR_INVALID_PARAMETER;
  Call call(key, KEY_ENUMERATE_SUB_KEYS, Needs::kRead);
  if (call.status != ERROR_SUCCESS) return call.status;
  StoredKey sub;
  LONG rc = call.store.SubKeyAt(call.open.id, index, &sub);
  if (rc != ERROR_SUCCESS) return rc;
  // *nameLength counts the terminator going in but not coming out: a four-letter name needs at
  // least 5 and leaves 4. Callers must set it again before the next index, and also after a
  // failure on the class name below, since the name has been copied by then.
  if ((rc = CopyName(sub.name, name, nameLength)) != ERROR_SUCCESS) return rc;
  if (className != nullptr && (rc = CopyName(sub.className, className, classLength)) != ERROR_SUCCESS) return rc;
  if (className == nullptr && classLength != nullptr) *classLength = static_cast<DWORD>(sub.className.size());
  StoreFileTime(sub.written, lastWriteTime);
  return ERROR_SUCCESS;
}

LONG RegQueryInfoKey(HKEY key, LPWSTR className, LPDWORD classLength, LPDWORD /*reserved*/, LPDWORD subKeys,
                     LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                     LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptor,
                     LPFILETIME lastWriteTime) {
  if (className != nullptr && classLength == nullptr) return ERROR_INVALID_PARAMETER;
  Call call(key, KEY_QUERY_VALUE, Needs::kRead);
  if (call.status != ERROR_SUCCESS) return call.status;
  KeySummary s;
  LONG rc = call.store.Summary(call.open.id, &s);
  if (rc != ERROR_SUCCESS) return rc;
  if (className != nullptr) {
    // A class buffer that is too short ends the call before any of the counts is written.
    if ((rc = CopyName(s.className, className, classLength)) != ERROR_SUCCESS) return rc;
  } else if (classLength != nullptr) {
    *classLength = static_cast<DWORD>(s.className.size());
  }
  if (subKeys != nullptr) *subKeys = s.subKeys;
  if (maxSubKeyLength != nullptr) *maxSubKeyLength = s.maxSubKeyLength;
  if (maxClassLength != nullptr) *maxClassLength = s.maxClassLength;
  if (values != nullptr) *values = s.values;
  if (maxValueNameLength != nullptr) *maxValueNameLength = s.maxValueNameLength;
  if (maxValueLength != nullptr) *maxValueLength = s.maxValueLength;
  // Security descriptors are not kept, so their size is reported as 0.
  if (securityDescriptor != nullptr) *securityDescriptor = 0;
  StoreFileTime(s.written, lastWriteTime);
  return ERROR_SUCCESS;
}

std::string RegistryDatabasePath() {
  RegStore& store = RegStore::Get();
  std::lock_guard<std::recursive_mutex> lock(store.Mutex());
  return store.Path();
}

std::string RegistryStoreProblem() {
  RegStore& store = RegStore::Get();
  std::lock_guard<std::recursive_mutex> lock(store.Mutex());
  // The returned string is made before the lock is released, so another thread cannot change the
  // text halfway.
  return store.Problem();
}

void platform_test::CloseRegistry() {
  RegStore& store = RegStore::Get();
  std::lock_guard<std::recursive_mutex> lock(store.Mutex());
  store.Reset();
}

void platform_test::SetRegistryLockWait(int milliseconds) {
  RegStore& store = RegStore::Get();
  std::lock_guard<std::recursive_mutex> lock(store.Mutex());
  store.SetLockWait(milliseconds);
}
