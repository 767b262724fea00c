// The common start of every registry function: the store's lock, an open store,
// the caller's handle resolved and its access mask checked.
#pragma once

#include <mutex>
#include <string>

#include "platform/registry/key_handles.h"
#include "platform/registry/reg_store.h"

namespace winreg_detail {

// Rights that change the registry; a key opened without them is read-only.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x10000u /* DELETE */ |
                                0x40000u /* WRITE_DAC */ | 0x80000u /* WRITE_OWNER */;

enum class Needs { kRead, kWrite };

class Call {
 public:
  // `rights`: the access the handle must have been opened with (any of them);
  // kWrite also refuses when the store is read-only.
  Call(HKEY key, REGSAM rights, Needs needs)
      : store(RegStore::Get()), lock_(store.Mutex()) {
    status = store.Ready();
    if (status == ERROR_SUCCESS) status = KeyHandles::Get().Resolve(key, store.Generation(), &open);
    if (status == ERROR_SUCCESS && rights != 0 && (open.access & rights) == 0) status = ERROR_ACCESS_DENIED;
    if (status == ERROR_SUCCESS && needs == Needs::kWrite) status = store.CheckWritable();
  }

  RegStore& store;
  LONG status = ERROR_SUCCESS;
  OpenKey open;

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

// Copies a name into a caller's buffer of *length characters (terminator
// included); on success *length becomes the name's length without it.
inline LONG CopyName(const std::u16string& name, WCHAR* buffer, DWORD* length) {
  if (*length <= name.size()) return ERROR_MORE_DATA;
  name.copy(buffer, name.size());
  buffer[name.size()] = 0;
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace winreg_detail
