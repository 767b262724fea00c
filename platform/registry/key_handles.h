// Open key handles. An HKEY is a number looked up in this table, never a
// pointer; each entry remembers which key it opened and with what access.
// Callers hold the store's mutex.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/registry/reg_store.h"
#include "platform/registry/winreg.h"

namespace winreg_detail {

struct OpenKey {
  KeyId id = 0;
  REGSAM access = 0;
};

class KeyHandles {
 public:
  static KeyHandles& Get();

  HKEY Add(KeyId id, REGSAM access, uint64_t generation);
  // A predefined root resolves to its key with full access. ERROR_INVALID_HANDLE
  // for a value never handed out, already closed, or from a store since replaced.
  LONG Resolve(HKEY key, uint64_t generation, OpenKey* open) const;
  // False when the value is not an open handle.
  bool Remove(HKEY key);

 private:
  struct Entry {
    OpenKey key;
    uint64_t generation;
  };
  std::unordered_map<uintptr_t, Entry> table_;
  // Handle values are never reused, so a stale copy of a closed handle cannot
  // reach a key opened later.
  uintptr_t next_ = 0x1000;
};

bool IsRootKey(HKEY key);
KeyId RootKeyId(HKEY key);

}  // namespace winreg_detail
