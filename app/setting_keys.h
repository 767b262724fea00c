// The keys of `kalVNCCfg --show` and `--set`: one per control of the
// configuration dialog, with the rule that keeps the control disabled.
#pragma once

#include <string>
#include <vector>

enum class SettingKind { kCheck, kTimeout, kPassword };

struct SettingKey {
  const char* name;
  SettingKind kind;
  int controlId;
  // Why the dialog may keep the control disabled (null: always enabled).
  const char* rule;
  // The rule looks at other keys, which may be set first.
  bool ruledByOtherKeys;
};

// In the order --show prints them.
const std::vector<SettingKey>& SettingKeys();
const SettingKey* FindSettingKey(const std::string& name);
// "http-server, log-to-file, ..." for messages and --help.
std::string SettingKeyNames();

// One KEY=VALUE of --set, its value in the form --show prints ("on", "off",
// digits).
struct SettingChange {
  const SettingKey* key = nullptr;
  std::string value;
};

// Checks one KEY=VALUE argument: a known key that --set may change and a
// value its control can take. False with a message that lists what is valid.
bool ParseSettingChange(const std::string& argument, SettingChange* change, std::string* error);

class CVncServerSettings;

// Loads the record as the dialog does; false with a message when the
// registry holds settings that cannot be read (none at all is fine).
bool LoadReadableSettings(CVncServerSettings* settings, std::string* error);

// Prints the settings as the dialog shows them after loading, one key=value
// line per control (passwords as set, empty or unset). Writes nothing
// anywhere. False with a message when the registry cannot be read.
bool PrintShownSettings(std::string* output, std::string* error);
