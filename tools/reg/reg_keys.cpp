/*
 * Reads keys, values and whole trees through the registry calls and hands back their LONG result
 * codes. ReadValues takes names by index and has ReadValue fetch the data of each; WalkTree joins
 * ReadValues, ReadSubKeys and OpenedKey to go down a tree. StoredPath and ReadStoredValue compare
 * the caller's spelling with the enumerated names to find the stored one. Nothing is cached, so a
 * registry changed between two calls can show in the second.
 */
#include "tools/reg/reg_keys.h"

#include <algorithm>

#include "platform/registry/key_names.h"

namespace regtool {

// Closing first lets one object serve for many keys in turn; otherwise the handle held before
// would be overwritten and leak.
LONG OpenedKey::Open(const KeyName& key, REGSAM access) {
  Close();
  return RegOpenKeyEx(key.root, key.sub.c_str(), 0, access, &key_);
}

LONG OpenedKey::Create(const KeyName& key, REGSAM access, DWORD* disposition) {
  Close();
  return RegCreateKeyEx(key.root, key.sub.c_str(), 0, nullptr, 0, access, nullptr, &key_, disposition);
}

LONG OpenedKey::OpenSub(HKEY parent, const std::u16string& name, REGSAM access) {
  Close();
  return RegOpenKeyEx(parent, name.c_str(), 0, access, &key_);
}

void OpenedKey::Close() {
  if (key_ != nullptr) RegCloseKey(key_);
  key_ = nullptr;
}

std::u16string StoredPath(const KeyName& key) {
  std::vector<std::u16string> names;
  winreg_detail::SplitKeyPath(key.sub.c_str(), &names);
  std::u16string path = winreg_detail::RootKeyName(key.root);
  std::vector<HKEY> opened;
  HKEY current = key.root;
  bool found = true;
  for (const std::u16string& name : names) {
    std::vector<std::u16string> subs;
    std::u16string spelled = name;
    // A failed enumeration is tolerated: the name then keeps the spelling it was asked with.
    if (ReadSubKeys(current, &subs) == ERROR_SUCCESS)
      for (const std::u16string& s : subs)
        if (winreg_detail::NamesEqual(s, name)) spelled = s;
    path += u"\\" + spelled;
    HKEY next = nullptr;
    if (RegOpenKeyEx(current, name.c_str(), 0, KEY_READ, &next) != ERROR_SUCCESS) {
      found = false;
      break;
    }
    opened.push_back(next);
    current = next;
  }
  // The root was never pushed, so only handles opened here are closed.
  for (HKEY h : opened) RegCloseKey(h);
  return found ? path : key.full;
}

LONG ReadValue(HKEY key, const std::u16string& name, regfile::DumpValue* value) {
  value->name = name;
  // The value may change between asking for its size and reading it.
  while (true) {
    DWORD size = 0;
    LONG rc = RegQueryValueEx(key, name.c_str(), nullptr, &value->type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    value->data.resize(size);
    rc = RegQueryValueEx(key, name.c_str(), nullptr, &value->type, value->data.data(), &size);
    // The value grew after its size was asked, so the loop asks again.
    if (rc == ERROR_MORE_DATA) continue;
    // It may also have shrunk: with 10 bytes asked for and 4 read, the spare 6 are cut off.
    value->data.resize(size);
    return rc;
  }
}

LONG ReadStoredValue(HKEY key, const std::u16string& name, regfile::DumpValue* value) {
  LONG rc = ReadValue(key, name, value);
  // The default value has an empty name, so there is no spelling to look up.
  if (rc != ERROR_SUCCESS || name.empty()) return rc;
  for (DWORD i = 0;; ++i) {
    WCHAR stored[16384];
    // Goes in as the room in the buffer and comes out as the name's length, so it is set anew for
    // each index.
    DWORD length = 16384;
    if (RegEnumValue(key, i, stored, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::u16string_view spelled(stored, length);
    if (winreg_detail::NamesEqual(spelled, name)) {
      value->name = spelled;
      break;
    }
  }
  return ERROR_SUCCESS;
}

LONG ReadValues(HKEY key, std::vector<regfile::DumpValue>* values) {
  values->clear();
  for (DWORD i = 0;; ++i) {
    WCHAR name[16384];
    DWORD length = 16384;
    LONG rc = RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return rc;
    regfile::DumpValue v;
    rc = ReadValue(key, std::u16string(name, length), &v);
    if (rc != ERROR_SUCCESS) return rc;
    values->push_back(std::move(v));
  }
  // The default value leads, as people reading a key expect it.
  std::stable_partition(values->begin(), values->end(), [](const regfile::DumpValue& v) { return v.name.empty(); });
  return ERROR_SUCCESS;
}

LONG ReadSubKeys(HKEY key, std::vector<std::u16string>* names) {
  names->clear();
  for (DWORD i = 0;; ++i) {
    WCHAR name[16384];
    DWORD length = 16384;
    LONG rc = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    names->emplace_back(name, length);
  }
}

LONG WalkTree(HKEY key, std::u16string& path, const KeyVisitor& visit, std::u16string* where) {
  std::vector<regfile::DumpValue> values;
  std::vector<std::u16string> subs;
  LONG rc = ReadValues(key, &values);
  if (rc == ERROR_SUCCESS) rc = ReadSubKeys(key, &subs);
  // Both reads come before the visit, so the visitor never gets a key whose values or subkeys
  // could not be read.
  if (rc == ERROR_SUCCESS) rc = visit(path, values);
  if (rc != ERROR_SUCCESS) {
    *where = path;
    return rc;
  }
  // Freed before going down, or each level of the recursion would hold on to its values; clear
  // alone keeps the capacity.
  values.clear();
  values.shrink_to_fit();
  const size_t length = path.size();
  for (const std::u16string& s : subs) {
    OpenedKey sub;
    rc = sub.OpenSub(key, s, KEY_READ);
    if (rc == ERROR_FILE_NOT_FOUND) continue;  // deleted meanwhile
    path += u"\\";
    path += s;
    if (rc == ERROR_SUCCESS) rc = WalkTree(sub.get(), path, visit, where);
    if (rc != ERROR_SUCCESS) {
      // A failure further down has already named its key. Only a subkey that could not be opened
      // is named here, and `path` already ends in its name.
      if (where->empty()) *where = path;
      return rc;
    }
    path.resize(length);
  }
  return ERROR_SUCCESS;
}

}  // namespace regtool
