/*
 * One table ties each key name to a dialog control, a kind of value and the rule that may disable
 * it; the look-up, the parser of KEY=VALUE and the listing all work from it. The parser checks
 * only the form of a value, and whether the control takes it at that moment shows when the change
 * is applied. The listing loads the settings first and gives up with a message when they cannot be
 * read. Passwords are listed by state alone and refused by the parser.
 */
#include "app/setting_keys.h"

#include <algorithm>
#include <cctype>

#include "config_dialog/shown_settings.h"
#include "platform/registry/registry_status.h"
#include "resources/resource.h"
#include "settings/stored_password.h"

namespace {

const char kPasswordRule[] =
    "passwords are never taken from the command line, where ps and the shell history would show them; "
    "use --password-stdin or --view-only-password-stdin";

// The unsigned char parameter matters: tolower on a negative char is undefined, and bytes above
// 127 may be negative.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The empty test is needed because all_of holds on an empty range; without it a time-out of "" or
// "-" would pass the parser.
bool IsDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

const char* PasswordWord(StoredPassword state) {
  switch (state) {
    case StoredPassword::kUnset:
      return "unset";
    case StoredPassword::kEmpty:
      return "empty";
    case StoredPassword::kSet:
      break;
  }
  return "set";
}

}  // namespace

// Built on the first call and constant afterwards, so the pointers to its elements kept in a
// SettingChange stay valid. A new key also needs a case in PrintShownSettings, or it prints with
// an empty value.
const std::vector<SettingKey>& SettingKeys() {
  static const std::vector<SettingKey> keys = {
      {"http-server", SettingKind::kCheck, IDC_ENABLE_HTTPD, nullptr, false},
      {"log-to-file", SettingKind::kCheck, IDC_LOG_TO_FILE, nullptr, false},
      {"log-detailed", SettingKind::kCheck, IDC_LOG_DETAILED, "log-detailed can be changed only while log-to-file is on", true},
      {"block-remote-input", SettingKind::kCheck, IDC_BLOCK_REMOTE_INPUT, nullptr, false},
      {"block-on-local-activity", SettingKind::kCheck, IDC_BLOCK_ON_LOCAL_ACTIVITY,
       "block-on-local-activity can be changed only while block-remote-input is off", true},
      {"inactivity-timeout", SettingKind::kTimeout, IDC_INACTIVITY_TIMEOUT,
       "inactivity-timeout can be changed only while block-remote-input is off and block-on-local-activity is on", true},
      {"file-transfers", SettingKind::kCheck, IDC_ENABLE_FILETRANSFERS,
       "file-transfers cannot be changed: the dialog never lets anyone change it", false},
      {"password", SettingKind::kPassword, IDC_PASSWORD, kPasswordRule, false},
      {"view-only-password", SettingKind::kPassword, IDC_PASSWORD_VIEWONLY, kPasswordRule, false},
  };
  return keys;
}

const SettingKey* FindSettingKey(const std::string& name) {
  for (const SettingKey& key : SettingKeys())
    if (name == key.name) return &key;
  return nullptr;
}

std::string SettingKeyNames() {
  std::string names;
  for (const SettingKey& key : SettingKeys()) {
    // Password keys stay out: ParseSettingChange refuses them, so naming them here would mislead.
    if (key.kind == SettingKind::kPassword) continue;
    if (!names.empty()) names += ", ";
    names += key.name;
  }
  return names;
}

bool ParseSettingChange(const std::string& argument, SettingChange* change, std::string* error) {
  // The first equals sign splits: "a=b=c" gives the name "a" and the value "b=c", and "=on" gives
  // an empty name, refused as unknown.
  size_t equals = argument.find('=');
  if (equals == std::string::npos) {
    *error = "'" + argument + "' is not KEY=VALUE; keys: " + SettingKeyNames();
    return false;
  }
  std::string name = argument.substr(0, equals);
  std::string value = argument.substr(equals + 1);
  const SettingKey* key = FindSettingKey(name);
  if (key == nullptr) {
    *error = "unknown key '" + name + "'; keys: " + SettingKeyNames();
    return false;
  }
  if (key->kind == SettingKind::kPassword) {
    *error = std::string(key->name) + ": " + key->rule;
    return false;
  }
  // Filled in before the value is checked, so the change is usable only when true is returned.
  change->key = key;
  if (key->kind == SettingKind::kCheck) {
    // "TRUE", "1" and "On" all become "on", the form CSettingsScript::Apply compares with the
    // control's state.
    std::string word = Lower(value);
    if (word == "on" || word == "1" || word == "true") {
      change->value = "on";
    } else if (word == "off" || word == "0" || word == "false") {
      change->value = "off";
    } else {
      *error = name + ": '" + value + "' is not a valid value; use on, off, 1, 0, true or false";
      return false;
    }
    return true;
  }
  // The field takes digits only. A value with a sign passes here so that the
  // text --show printed for a stored negative time-out can be given back
  // unchanged; it is refused later unless the field already shows it.
  std::string digits = !value.empty() && value[0] == '-' ? value.substr(1) : value;
  // "-5" is tested as "5" but stored as "-5"; "-", "+5" and "3s" fail. No upper limit is checked
  // here.
  if (!IsDigits(digits)) {
    *error = name + ": '" + value + "' is not a valid value; use digits (seconds), such as 3";
    return false;
  }
  change->value = value;
  return true;
}

bool LoadReadableSettings(CVncServerSettings* settings, std::string* error) {
  settings->Load();
  DWORD failure = settings->GetLoadError();
  if (failure == 0) return true;
  // A registry that cannot be read must not pass for an empty one.
  std::string problem = RegistryStoreProblem();
  *error = "cannot read the settings from the registry: " +
           (problem.empty() ? "error " + std::to_string(failure) : problem);
  return false;
}

bool PrintShownSettings(std::string* output, std::string* error) {
  CVncServerSettings settings;
  if (!LoadReadableSettings(&settings, error)) return false;
  CfgShownSettings shown = ShownSettingsOf(settings);
  auto onOff = [](bool on) { return on ? "on" : "off"; };
  // Cleared only after the load succeeded, so a failure leaves the caller's text as it was.
  output->clear();
  for (const SettingKey& k : SettingKeys()) {
    std::string value;
    switch (k.controlId) {
      case IDC_ENABLE_HTTPD: value = onOff(shown.httpServer); break;
      case IDC_LOG_TO_FILE: value = onOff(shown.logToFile); break;
      case IDC_LOG_DETAILED: value = onOff(shown.logDetailed); break;
      case IDC_BLOCK_REMOTE_INPUT: value = onOff(shown.blockRemoteInput); break;
      case IDC_BLOCK_ON_LOCAL_ACTIVITY: value = onOff(shown.blockOnLocalActivity); break;
      case IDC_INACTIVITY_TIMEOUT: value = shown.timeout.ToUtf8(); break;
      case IDC_ENABLE_FILETRANSFERS: value = onOff(shown.fileTransfers); break;
      case IDC_PASSWORD: value = PasswordWord(StoredPasswordState(u"Password")); break;
      case IDC_PASSWORD_VIEWONLY: value = PasswordWord(StoredPasswordState(u"PasswordViewOnly")); break;
    }
    *output += std::string(k.name) + "=" + value + "\n";
  }
  return true;
}
