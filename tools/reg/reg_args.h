// The command line of the reg tool, parsed and checked before anything runs.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/winreg.h"

namespace regtool {

enum class Verb { kHelp, kVersion, kQuery, kAdd, kDelete, kExport, kImport };

struct KeyName {
  HKEY root = nullptr;
  std::u16string sub;   // path below the root, no leading or trailing backslash
  std::u16string full;  // as shown to the user: root's full name plus the path
};

struct Command {
  Verb verb = Verb::kHelp;
  Verb helpFor = Verb::kHelp;  // "reg add /?" explains add
  KeyName key;
  bool hasValueName = false;   // /v or /ve
  std::u16string valueName;    // empty with /ve
  bool allValues = false;      // /va
  bool hasType = false;
  DWORD type = REG_SZ;
  bool hasData = false;
  std::u16string data;
  bool force = false;          // /f
  bool overwriteFile = false;  // /y
  bool recurse = false;        // /s
  std::string file;            // host path for export and import
};

// False with a one-line `error` for a command line that makes no sense.
bool ParseCommandLine(const std::vector<std::string>& args, Command* command, std::string* error);
bool ParseKeyName(std::u16string_view text, KeyName* key, std::string* error);

// "REG_DWORD" and so on; false for a name the tool does not know.
bool TypeFromName(std::u16string_view name, DWORD* type);
std::string TypeName(DWORD type);

}  // namespace regtool
