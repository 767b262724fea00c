// Registry reads shared by the verbs: open keys, their stored names, their
// values (the default value first, the others in enumeration order) and
// subkeys in enumeration order.
#pragma once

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

}  // namespace regtool
