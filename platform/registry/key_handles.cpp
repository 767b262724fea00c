/*
 * Maps HKEY numbers to key ids and access rights; the predefined roots are recognised by value and
 * need no table entry. Entries from another store generation don't resolve but stay in the table
 * until Remove.
 */
#include "platform/registry/key_handles.h"

namespace winreg_detail {

// Allocated once and never deleted, so the table outlives static objects destroyed at exit.
KeyHandles& KeyHandles::Get() {
  static KeyHandles* handles = new KeyHandles;
  return *handles;
}

KeyId RootKeyId(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return kClassesRootId;
  if (key == HKEY_CURRENT_USER) return kCurrentUserId;
  if (key == HKEY_LOCAL_MACHINE) return kLocalMachineId;
  if (key == HKEY_USERS) return kUsersId;
  return 0;
}

bool IsRootKey(HKEY key) { return RootKeyId(key) != 0; }

HKEY KeyHandles::Add(KeyId id, REGSAM access, uint64_t generation) {
  uintptr_t value = next_;
  next_ += 4;
  table_[value] = Entry{OpenKey{id, access}, generation};
  return reinterpret_cast<HKEY>(value);
}

LONG KeyHandles::Resolve(HKEY key, uint64_t generation, OpenKey* open) const {
  // Roots skip the generation check, so they survive a change of store.
  if (KeyId root = RootKeyId(key); root != 0) {
    *open = OpenKey{root, KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  auto it = table_.find(reinterpret_cast<uintptr_t>(key));
  if (it == table_.end() || it->second.generation != generation) return ERROR_INVALID_HANDLE;
  *open = it->second.key;
  return ERROR_SUCCESS;
}

bool KeyHandles::Remove(HKEY key) { return table_.erase(reinterpret_cast<uintptr_t>(key)) != 0; }

}  // namespace winreg_detail
