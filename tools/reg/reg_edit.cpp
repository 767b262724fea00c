// reg add and reg delete.
#include "platform/base/codepage.h"
#include "tools/reg/reg_console.h"
#include "tools/reg/reg_data.h"
#include "tools/reg/reg_keys.h"
#include "tools/reg/reg_verbs.h"

namespace regtool {

namespace {

// Must differ from kExitOk and kExitFailed, since AskFirst returns either this or an exit code
// through one int.
constexpr int kGoOn = -1;

// Asks before a change that loses data, unless `force`. kGoOn, or the exit code.
int AskFirst(bool force, const char* forceOption, const std::string& question, const std::string& what) {
  if (force) return kGoOn;
  switch (Confirm(question)) {
    case Answer::kYes: return kGoOn;
    case Answer::kNo: Print("The operation was cancelled by the user.\n"); return kExitFailed;
    case Answer::kNoTerminal: break;
  }
  return Fail(what + "; there is no terminal to ask for confirmation on, so pass " + forceOption +
              " to do it without asking");
}

std::string ValueText(const std::u16string& name) {
  return name.empty() ? "(Default)" : "\"" + WideToUtf8(name) + "\"";
}

int Saved(HKEY key, const std::string& path) {
  // The flush comes before the success message, so a change that cannot be saved is reported as a
  // failure.
  LONG rc = RegFlushKey(key);
  if (rc != ERROR_SUCCESS) return Fail("Cannot save the change to " + path + ": " + Describe(rc));
  Print("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace

int Add(const Command& c) {
  // /t or /d without /v still writes, to the default value, because valueName is then empty. With
  // none of them, only the key is created.
  bool writeValue = c.hasValueName || c.hasType || c.hasData;
  std::vector<BYTE> data;
  std::string error;
  // Parsed before a key is opened, so bad data leaves no new key behind.
  if (writeValue && !ParseData(c.type, c.data, &data, &error)) return Fail(error);
  std::string keyText = WideToUtf8(c.key.full);
  std::string valueText = ValueText(c.valueName);

  if (writeValue) {
    OpenedKey existing;
    regfile::DumpValue old;
    // Asks while the key is open for reading only, before Create can add anything, so a No changes
    // nothing. If the key or the value cannot be read, there is no question and Create comes next.
    if (existing.Open(c.key, KEY_READ) == ERROR_SUCCESS && ReadValue(existing.get(), c.valueName, &old) == ERROR_SUCCESS) {
      int exit = AskFirst(c.force, "/f", "Value " + valueText + " exists, overwrite",
                          "Value " + valueText + " already exists in " + keyText);
      if (exit != kGoOn) return exit;
    }
  }
  OpenedKey key;
  LONG rc = key.Create(c.key, KEY_READ | KEY_WRITE);
  if (rc != ERROR_SUCCESS) return Fail("Cannot create or open " + keyText + ": " + Describe(rc));
  if (writeValue) {
    rc = RegSetValueEx(key.get(), c.valueName.c_str(), 0, c.type, data.data(), static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) return Fail("Cannot write value " + valueText + " in " + keyText + ": " + Describe(rc));
  }
  return Saved(key.get(), keyText);
}

int Delete(const Command& c) {
  std::string keyText = WideToUtf8(c.key.full);
  OpenedKey key;
  LONG rc = key.Open(c.key, KEY_READ | KEY_WRITE);
  if (rc == ERROR_FILE_NOT_FOUND) return Fail("Key " + keyText + " was not found");
  if (rc != ERROR_SUCCESS) return Fail("Cannot open " + keyText + ": " + Describe(rc));
  // From here on messages name the key by the result of StoredPath instead of the typed path.
  keyText = WideToUtf8(StoredPath(c.key));

  if (c.hasValueName) {
    std::string valueText = ValueText(c.valueName);
    regfile::DumpValue v;
    rc = ReadValue(key.get(), c.valueName, &v);
    // A missing value is reported before the question, so the user is not asked to confirm a
    // deletion that cannot happen.
    if (rc == ERROR_FILE_NOT_FOUND) return Fail("Value " + valueText + " was not found in " + keyText);
    int exit = AskFirst(c.force, "/f", "Delete the registry value " + valueText,
                        "Deleting value " + valueText + " of " + keyText + " needs confirmation");
    if (exit != kGoOn) return exit;
    rc = RegDeleteValue(key.get(), c.valueName.c_str());
    if (rc != ERROR_SUCCESS) return Fail("Cannot delete value " + valueText + " in " + keyText + ": " + Describe(rc));
    return Saved(key.get(), keyText);
  }
  if (c.allValues) {
    int exit = AskFirst(c.force, "/f", "Delete all values under the registry key " + keyText,
                        "Deleting all values of " + keyText + " needs confirmation");
    if (exit != kGoOn) return exit;
    std::vector<regfile::DumpValue> values;
    // The names are collected before the first deletion, so removing values does not disturb an
    // enumeration in progress. A failed read skips the loop through rc; a failed deletion ends it,
    // with the earlier values already deleted.
    rc = ReadValues(key.get(), &values);
    for (size_t i = 0; rc == ERROR_SUCCESS && i < values.size(); ++i) {
      rc = RegDeleteValue(key.get(), values[i].name.c_str());
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;  // gone meanwhile
    }
    if (rc != ERROR_SUCCESS) return Fail("Cannot delete the values of " + keyText + ": " + Describe(rc));
    return Saved(key.get(), keyText);
  }
  // Reached only without /v, /ve and /va: values of a root key can be deleted, the root itself
  // cannot.
  if (c.key.sub.empty()) return Fail("The root key " + keyText + " cannot be deleted");
  int exit = AskFirst(c.force, "/f", "Permanently delete the registry key " + keyText,
                      "Deleting key " + keyText + " needs confirmation");
  if (exit != kGoOn) return exit;
  key.Close();
  rc = RegDeleteKey(c.key.root, c.key.sub.c_str());
  if (rc != ERROR_SUCCESS) return Fail("Cannot delete " + keyText + ": " + Describe(rc));
  // The handle of the deleted key is closed by now, so the flush goes through the root.
  return Saved(c.key.root, keyText);
}

}  // namespace regtool
