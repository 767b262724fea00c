// reg query: a key's values and subkeys, one value, or a whole tree.
#include "platform/base/codepage.h"
#include "tools/reg/reg_console.h"
#include "tools/reg/reg_data.h"
#include "tools/reg/reg_keys.h"
#include "tools/reg/reg_verbs.h"

namespace regtool {

namespace {

// One line of output: four spaces before the name and between the columns. The default value has
// no name, so (Default) stands in for it.
std::string ValueLine(const regfile::DumpValue& v) {
  std::string name = v.name.empty() ? "(Default)" : WideToUtf8(v.name);
  return "    " + name + "    " + TypeName(v.type) + "    " + FormatData(v.type, v.data) + "\n";
}

// The blank line in front sets each key apart from the one before it. Values keep the order they
// come in, so after ReadValues the default one leads.
std::string KeyText(const std::u16string& path, const std::vector<regfile::DumpValue>& values) {
  std::string text = "\n" + WideToUtf8(path) + "\n";
  for (const regfile::DumpValue& v : values) text += ValueLine(v);
  return text;
}

// Prints `key` and its values; with `recurse` also every key below it, as it
// goes. Returns ERROR_SUCCESS or the failure, naming the key in `where`.
LONG PrintTree(HKEY key, const std::u16string& path, bool recurse, std::u16string* where) {
  if (recurse) {
    // WalkTree extends and cuts its path buffer as it goes, so it gets a copy and the caller's
    // path stays as it was.
    std::u16string walked = path;
    return WalkTree(key, walked, [](const std::u16string& at, const std::vector<regfile::DumpValue>& values) {
      // Printed key by key, so memory does not grow with the output; what was printed before a
      // failure stays on the screen.
      Print(KeyText(at, values));
      return LONG{ERROR_SUCCESS};
    }, where);
  }
  std::vector<regfile::DumpValue> values;
  std::vector<std::u16string> subs;
  // Values and subkeys are both read before anything is printed, so a key that fails here shows no
  // partial listing.
  LONG rc = ReadValues(key, &values);
  if (rc == ERROR_SUCCESS) rc = ReadSubKeys(key, &subs);
  if (rc != ERROR_SUCCESS) {
    *where = path;
    return rc;
  }
  Print(KeyText(path, values));
  if (!subs.empty()) {
    std::string text = "\n";
    // Subkeys are listed with their full path, ready to be passed to another query.
    for (const std::u16string& s : subs) text += WideToUtf8(path + u"\\" + s) + "\n";
    Print(text);
  }
  return ERROR_SUCCESS;
}

// /v with /s: every key of the tree that holds the value. `path` is one buffer
// for the whole walk, as in WalkTree.
LONG FindValue(HKEY key, std::u16string& path, const std::u16string& name, int* matches) {
  regfile::DumpValue v;
  LONG rc = ReadStoredValue(key, name, &v);
  if (rc == ERROR_SUCCESS) {
    Print("\n" + WideToUtf8(path) + "\n" + ValueLine(v));
    ++*matches;
  } else if (rc != ERROR_FILE_NOT_FOUND) {
    // Only a missing value is normal on this walk; another failure of the read ends the search.
    return rc;
  }
  std::vector<std::u16string> subs;
  if ((rc = ReadSubKeys(key, &subs)) != ERROR_SUCCESS) return rc;
  const size_t length = path.size();
  for (const std::u16string& s : subs) {
    OpenedKey sub;
    if (sub.OpenSub(key, s, KEY_READ) != ERROR_SUCCESS) continue;
    path += u"\\";
    path += s;
    if ((rc = FindValue(sub.get(), path, name, matches)) != ERROR_SUCCESS) return rc;
    // Cuts the subkey's name off again: from A\B the buffer goes back to A before the next sibling
    // is added.
    path.resize(length);
  }
  return ERROR_SUCCESS;
}

}  // namespace

int Query(const Command& c) {
  OpenedKey key;
  LONG rc = key.Open(c.key, KEY_READ);
  if (rc == ERROR_FILE_NOT_FOUND) return Fail("Key " + WideToUtf8(c.key.full) + " was not found");
  if (rc != ERROR_SUCCESS) return Fail("Cannot open " + WideToUtf8(c.key.full) + ": " + Describe(rc));
  // Asked for once the key is known to open, so that the output shows the stored spelling and not
  // the typed one.
  std::u16string path = StoredPath(c.key);
  std::string valueText = c.valueName.empty() ? "(Default)" : "\"" + WideToUtf8(c.valueName) + "\"";

  if (c.hasValueName && c.recurse) {
    int matches = 0;
    std::u16string walked = path;
    rc = FindValue(key.get(), walked, c.valueName, &matches);
    if (rc != ERROR_SUCCESS) return Fail("Cannot read " + WideToUtf8(path) + ": " + Describe(rc));
    // A search without a match counts as a failure, so a script can test for a value by the exit
    // code.
    if (matches == 0) return Fail("Value " + valueText + " was not found in " + WideToUtf8(path) + " or below it");
    Print("\nEnd of search: " + std::to_string(matches) + " match(es) found.\n");
    return kExitOk;
  }
  if (c.hasValueName) {
    regfile::DumpValue v;
    rc = ReadStoredValue(key.get(), c.valueName, &v);
    // A key without a default value is ordinary, so this is reported as "value not set" with
    // success, while a missing named value fails below.
    if (rc == ERROR_FILE_NOT_FOUND && c.valueName.empty()) {
      Print("\n" + WideToUtf8(path) + "\n    (Default)    REG_SZ    (value not set)\n\n");
      return kExitOk;
    }
    if (rc == ERROR_FILE_NOT_FOUND) return Fail("Value " + valueText + " was not found in " + WideToUtf8(path));
    if (rc != ERROR_SUCCESS) return Fail("Cannot read value " + valueText + " in " + WideToUtf8(path) + ": " + Describe(rc));
    Print("\n" + WideToUtf8(path) + "\n" + ValueLine(v) + "\n");
    return kExitOk;
  }
  std::u16string where;
  // On failure `where` names the key that could not be read, which with /s may lie far below the
  // one asked for.
  rc = PrintTree(key.get(), path, c.recurse, &where);
  if (rc != ERROR_SUCCESS) return Fail("Cannot read " + WideToUtf8(where) + ": " + Describe(rc));
  return kExitOk;
}

}  // namespace regtool
