/*
 * Gives tests two views of the saved settings that can be compared as maps: StoredSettings reads
 * the registry, and VariantAsStored computes the expected bytes without saving. SaveVariant and
 * VariantAsStored both start from ConfigureVariant, so they describe the same configuration. A
 * setting added to one of the lists of names or setters here belongs in the others too, or the
 * maps no longer match.
 */
#include "tests/support/settings_values.h"

#include "password/password_encoding.h"
#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "progress/progress_job.h"
#include "settings/vnc_server_settings.h"

std::optional<std::vector<BYTE>> StoredSetting(LPCWSTR name, DWORD* type) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  // `size` goes in as the room in the buffer and comes back as the length of the value, to which
  // the vector is cut below.
  DWORD t = 0, size = 64;
  std::vector<BYTE> data(size);
  LONG rc = RegQueryValueEx(key, name, nullptr, &t, data.data(), &size);
  RegCloseKey(key);
  // Any failed query, not just a missing value, ends as nullopt.
  if (rc != ERROR_SUCCESS) return std::nullopt;
  if (type != nullptr) *type = t;
  data.resize(size);
  return data;
}

std::vector<BYTE> LittleEndian(DWORD v) {
  // For example, 45 becomes 2D 00 00 00.
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

std::vector<BYTE> EncodedPassword(const CString& text) {
  CString copy = text;
  char field[PASSWORD_FIELD_SIZE];
  EncodePassword(copy, field);
  return std::vector<BYTE>(field, field + 8);
}

StoredSettingsMap StoredSettings() {
  static const char16_t* const kNames[] = {u"Password",           u"PasswordViewOnly",        u"EnableHTTPDaemon",
                                           u"EnableFileTransfers", u"InputsEnabled",           u"LocalInputsPriority",
                                           u"LocalInputsPriorityTime", u"DebugMode",           u"DebugLevel"};
  // Drops the open registry first, so the values come from the store and not from state kept in
  // memory.
  platform_test::CloseRegistry();
  StoredSettingsMap values;
  // A missing value still gets its key, with nullopt, so the map always has the same names.
  for (const char16_t* name : kNames) values[name] = StoredSetting(name);
  return values;
}

void ConfigureVariant(CVncServerSettings& s, int variant) {
  // Any nonzero variant selects the second configuration.
  bool second = variant != 0;
  s.SetPassword(second ? u"second" : u"first");
  s.SetPasswordViewOnly(second ? u"viewer2" : u"viewer1");
  s.SetEnableHTTPDaemon(second ? 0 : 1);
  s.SetEnableFileTransfers(second ? 1 : 0);
  s.SetInputsEnabled(second ? 0 : 1);
  s.SetLocalInputsPriority(second ? 1 : 0);
  s.SetLocalInputsPriorityTime(second ? 45 : 7);
  s.SetDebugMode(second ? 0 : 2);
  s.SetDebugLevel(second ? 10 : 2);
}

bool SaveVariant(int variant) {
  CVncServerSettings s;
  ConfigureVariant(s, variant);
  CProgressJob job;
  int counter = 0;
  return s.Save(job, &counter) != FALSE;
}

StoredSettingsMap VariantAsStored(int variant) {
  CVncServerSettings s;
  ConfigureVariant(s, variant);
  StoredSettingsMap stored;
  // Taken from the settings object after its setters ran, so whatever they do to a value is part
  // of the expectation.
  stored[u"Password"] = std::vector<BYTE>(s.GetPasswordField(), s.GetPasswordField() + 8);
  stored[u"PasswordViewOnly"] = std::vector<BYTE>(s.GetPasswordViewOnlyField(), s.GetPasswordViewOnlyField() + 8);
  stored[u"EnableHTTPDaemon"] = LittleEndian(s.GetEnableHTTPDaemon());
  stored[u"EnableFileTransfers"] = LittleEndian(s.GetEnableFileTransfers());
  stored[u"InputsEnabled"] = LittleEndian(s.GetInputsEnabled());
  stored[u"LocalInputsPriority"] = LittleEndian(s.GetLocalInputsPriority());
  stored[u"LocalInputsPriorityTime"] = LittleEndian(static_cast<DWORD>(s.GetLocalInputsPriorityTime()));
  stored[u"DebugMode"] = LittleEndian(s.GetDebugMode());
  stored[u"DebugLevel"] = LittleEndian(s.GetDebugLevel());
  return stored;
}
