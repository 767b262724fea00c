// The options of kalVNCCfg. Without any it is the dialog and nothing else.
#pragma once

#include <string>
#include <vector>

#include "app/setting_keys.h"

struct KalVncCfgOptions {
  bool help = false;
  bool version = false;
  bool show = false;
  bool set = false;
  bool passwordStdin = false;
  bool viewOnlyPasswordStdin = false;
  std::vector<SettingChange> changes;  // in the order given

  // --set or a password option: the dialog is played on the headless display.
  bool Scripted() const { return set || passwordStdin || viewOnlyPasswordStdin; }
};

// Parses the arguments (without the program's name); --help or --version
// anywhere ends the parse. False with a message that says what is wrong and
// what is valid.
bool ParseKalVncCfgOptions(int argc, char** argv, KalVncCfgOptions* options, std::string* error);
