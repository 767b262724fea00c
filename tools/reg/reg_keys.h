// Registry reads shared by the verbs: open keys, their stored names, their
// values (the default value first, the others in enumeration order) and
// subkeys in enumeration order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/registry/regfile/reg_file.h"
#include "platform/registry/winreg.h"
#include "tools/reg/reg_args.h"

namespace regtool {

// An open key, closed when it goes.
class OpenedKey {
 public:
  OpenedKey() = default;
  ~OpenedKey() { Close(); }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;

  LONG Open(const KeyName& key, REGSAM access);
  LONG Create(const KeyName& key, REGSAM access, DWORD* disposition = nullptr);
  LONG OpenSub(HKEY parent, const std::u16string& name, REGSAM access);
  void Close();
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The key's path with the spelling its names were created with.
std::u16string StoredPath(const KeyName& key);
LONG ReadValues(HKEY key, std::vector<regfile::DumpValue>* values);
LONG ReadSubKeys(HKEY key, std::vector<std::u16string>* names);
// One value; ERROR_FILE_NOT_FOUND when absent. The name is kept as given.
LONG ReadValue(HKEY key, const std::u16string& name, regfile::DumpValue* value);
// The same, named with the spelling it was stored with, whatever the case of `name`.
LONG ReadStoredValue(HKEY key, const std::u16string& name, regfile::DumpValue* value);

// Visits `key` and then, depth first in enumeration order, every key below it
// with its full path and values; a key deleted meanwhile is skipped. `path`
// is one buffer, extended and cut back on the way, so memory grows with the
// depth of the tree and the longest path, never with the number of keys.
// Returns the first failure (of a read or of `visit`), naming its key in `where`.
using KeyVisitor = std::function<LONG(const std::u16string& path, const std::vector<regfile::DumpValue>& values)>;
LONG WalkTree(HKEY key, std::u16string& path, const KeyVisitor& visit, std::u16string* where);

}  // namespace regtool
