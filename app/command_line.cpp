/*
 * Turns the arguments into flags and setting changes in one pass, then checks the combinations
 * that show only at the end. The first mistake ends the parse with false, and the options may be
 * partly filled by then.
 */
#include "app/command_line.h"

bool ParseKalVncCfgOptions(int argc, char** argv, KalVncCfgOptions* options, std::string* error) {
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      options->help = true;
      return true;
    } else if (arg == "--version") {
      options->version = true;
      return true;
    } else if (arg == "--show") {
      options->show = true;
    } else if (arg == "--password-stdin") {
      options->passwordStdin = true;
    } else if (arg == "--view-only-password-stdin") {
      options->viewOnlyPasswordStdin = true;
    } else if (arg == "--set") {
      options->set = true;
      // Every following argument that is not an option is one KEY=VALUE.
      for (; i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0; ++i) {
        // With `--set A=1 B=2 --password-stdin` the loop stops at B=2 and the outer step moves on
        // to the option. A single dash does not stop it, so `-h` here is read as a setting.
        SettingChange change;
        if (!ParseSettingChange(argv[i + 1], &change, error)) return false;
        options->changes.push_back(change);
      }
    } else {
      *error = "unknown argument '" + arg + "'";
      return false;
    }
  }
  if (options->show && options->Scripted()) {
    *error = "--show takes no other option";
    return false;
  }
  if (options->set && options->changes.empty()) {
    *error = "--set needs at least one KEY=VALUE; keys: " + SettingKeyNames();
    return false;
  }
  return true;
}
