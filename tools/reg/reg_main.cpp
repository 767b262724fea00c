// reg: look at and change the device registry from the command line.
#include <string>
#include <vector>

#include "project_version.h"
#include "tools/reg/reg_console.h"
#include "tools/reg/reg_verbs.h"

namespace regtool {

namespace {

// The general help, shown when no single verb is asked about. Backslashes are doubled for C++, so
// ROOT\\PATH prints with one. The closing lines promise exit codes to scripts: Export, for one,
// returns kExitFailed after a No, and text and verbs must stay in step.
const char kGeneral[] =
    "Usage: reg VERB ARGUMENTS\n"
    "Looks at and changes the device registry (registry.db in the device state directory:\n"
    "$DEVICE_STATE_DIR, else $XDG_STATE_HOME/quintara-device, else ~/.local/state/quintara-device).\n"
    "\n"
    "  reg query  'KEY' [/v NAME | /ve] [/s]\n"
    "  reg add    'KEY' [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "  reg delete 'KEY' [/v NAME | /ve | /va] [/f]\n"
    "  reg export 'KEY' FILE [/y]\n"
    "  reg import FILE\n"
    "\n"
    "KEY is ROOT\\PATH with ROOT one of HKLM, HKCR, HKCU, HKU or HKEY_LOCAL_MACHINE,\n"
    "HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_USERS. Quote it, or the shell removes its\n"
    "backslashes:  reg query 'HKLM\\Software\\Veltrona\\kalVNCSrv'\n"
    "Options may start with / or -.\n"
    "\"reg VERB /?\" explains one verb; \"reg --version\" prints the version.\n"
    "Exit code 0 on success, 1 on failure or when a question is answered No (the\n"
    "operation is then cancelled).\n";

// The separator is written \\0 so that a backslash and a zero are printed. With a single backslash
// it would be a NUL character, and the text would end there when read as a C string.
const char kQuery[] =
    "Usage: reg query 'KEY' [/v NAME | /ve] [/s]\n"
    "Shows the values of KEY (\"name    TYPE    data\") and lists its subkeys.\n"
    "  /v NAME  only the value NAME      /ve  only the default value\n"
    "  /s       the whole tree below KEY (with /v: every key holding NAME)\n"
    "Numbers show as 0x..., binary data as upper-case hex, REG_MULTI_SZ strings joined by \\0.\n";

// In the sample /d 'a\\0b' the user sees and types a\0b, which stands for the two strings a and b.
// The single quotes keep the shell from taking the backslash away.
const char kAdd[] =
    "Usage: reg add 'KEY' [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "Creates KEY (and the keys on the way) and, with /v, /ve, /t or /d, writes a value.\n"
    "  /v NAME  the value to write       /ve  the default value (also without /v)\n"
    "  /t TYPE  REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
    "           REG_BINARY or REG_NONE\n"
    "  /d DATA  text; for REG_MULTI_SZ strings separated by \\0 (quoted: /d 'a\\0b');\n"
    "           for REG_DWORD and REG_QWORD a decimal or 0x hex number; for REG_BINARY\n"
    "           and REG_NONE hex digit pairs\n"
    "  /f       overwrite an existing value without asking\n";

const char kDelete[] =
    "Usage: reg delete 'KEY' [/v NAME | /ve | /va] [/f]\n"
    "Deletes KEY with everything below it, or only values of it.\n"
    "  /v NAME  the value NAME    /ve  the default value    /va  every value of KEY\n"
    "  /f       delete without asking\n";

const char kExport[] =
    "Usage: reg export 'KEY' FILE [/y]\n"
    "Writes KEY and everything below it to FILE as a \"Windows Registry Editor Version 5.00\"\n"
    "file (UTF-16 with byte-order mark). An existing FILE is replaced whole and keeps its\n"
    "mode; a link is written through to its file (unless another user made the link); a\n"
    "FIFO, a terminal or - (standard output) is written as a stream; anything else is refused.\n"
    "  /y  overwrite FILE without asking\n";

const char kImport[] =
    "Usage: reg import FILE\n"
    "Applies a .reg file (\"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"): creates its\n"
    "keys, writes its values, and deletes keys written [-KEY] and values written \"NAME\"=-.\n"
    "The whole file is checked before anything changes.\n";

}  // namespace

// Asking for help is a success, so the result is kExitOk whichever text is printed. The switch has
// no default, which lets a compiler warn when a new verb is given no case.
int Usage(Verb verb) {
  switch (verb) {
    case Verb::kQuery: Print(kQuery); break;
    case Verb::kAdd: Print(kAdd); break;
    case Verb::kDelete: Print(kDelete); break;
    case Verb::kExport: Print(kExport); break;
    case Verb::kImport: Print(kImport); break;
    case Verb::kHelp: Print(kGeneral); break;
    // Nothing to explain: main prints the version itself.
    case Verb::kVersion: break;
  }
  return kExitOk;
}

}  // namespace regtool

// Parses the arguments, then hands the filled Command to one verb, whose result becomes the exit
// code of the process.
int main(int argc, char** argv) {
  using namespace regtool;
  // The program's own name is left out; a bare "reg" gives an empty list.
  std::vector<std::string> args(argv + 1, argv + argc);
  Command command;
  std::string error;
  // A command line that does not parse ends here, before any verb has touched the registry.
  if (!ParseCommandLine(args, &command, &error)) return Fail(error + "; type \"reg /?\" for usage");
  switch (command.verb) {
    // helpFor picks the text: kAdd gives the help of add, kHelp the general one.
    case Verb::kHelp: return Usage(command.helpFor);
    case Verb::kVersion:
      Print(std::string("reg (") + kProjectName + ") " + kProjectVersion + "\n");
      return kExitOk;
    case Verb::kQuery: return Query(command);
    case Verb::kAdd: return Add(command);
    case Verb::kDelete: return Delete(command);
    case Verb::kExport: return Export(command);
    case Verb::kImport: return Import(command);
  }
  // Reached only when the verb matches no case. Without this line main would return 0, which reads
  // as success.
  return kExitFailed;
}
