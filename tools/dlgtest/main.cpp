// dlgtest: opens a dialog template of a resource script so a person can try
// it in the terminal, or prints how the terminal shows it.
//
//   dlgtest SCRIPT.rc ID             run it modally; the exit code is its result
//   dlgtest SCRIPT.rc ID --snapshot  print its terminal picture as plain text
//
// ID is a number or a name the script (or its identifier header) defines.
// Exit codes (dlgtest_help.txt): the dialog's result (1 OK, 2 Cancel); 0
// after a snapshot; 3 for a missing or bad script or an unknown ID; 4 when no
// display a person can use is there (no terminal, or the headless display,
// which nobody can answer).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dlgtest_help.h"
#include "platform/controls/commctrl.h"
#include "platform/display/display_server.h"
#include "platform/display/select.h"
#include "platform/terminal_display/screen_composer.h"
#include "platform/base/codepage.h"
#include "project_version.h"
#include "tools/dlgtest/dialog_runner.h"
#include "tools/dlgtest/script_loader.h"

namespace {

constexpr int kExitBadInput = 3;
constexpr int kExitNoDisplay = 4;

void Usage(FILE* out) { fputs(kDlgtestHelp, out); }

bool ParseNumber(const std::string& text, UINT* id) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5) return false;
  unsigned long value = strtoul(text.c_str(), nullptr, 10);
  if (value > 0xFFFF) return false;
  *id = static_cast<UINT>(value);
  return true;
}

// "67 (IDD_PROGRESS), 30005 (IDD_KALVNCCFG_DIALOG)"
std::string TemplateList(const ResourceSet& resources, const rc::ScriptSymbols& symbols) {
  std::string list;
  for (const auto& [id, dialog] : resources.dialogs) {
    if (!list.empty()) list += ", ";
    list += std::to_string(id);
    if (auto name = symbols.dialogNames.find(id); name != symbols.dialogNames.end()) list += " (" + name->second + ")";
  }
  return list.empty() ? "none" : list;
}

// Controls of a class this platform does not have would be left out of the
// dialog without a word: say so, and show the class name in their place so
// the layout stays readable.
DialogTemplate WithPlaceholders(const DialogTemplate& dialog) {
  RegisterStandardControls();
  DialogTemplate shown = dialog;
  for (DialogItemTemplate& item : shown.items) {
    WNDCLASS wc;
    if (GetClassInfo(nullptr, item.className.c_str(), &wc)) continue;
    fprintf(stderr, "dlgtest: control %u has the class \"%s\", which this platform does not have; its class name stands in its place\n",
            static_cast<unsigned>(item.id), WideToUtf8(item.className).c_str());
    item.text = item.className;
    item.className = u"Static";
    item.style = (item.style & (WS_VISIBLE | WS_DISABLED | WS_GROUP)) | WS_CHILD | SS_LEFT;
    item.textResourceId = 0;
  }
  return shown;
}

// A display a person can see and answer; false with the reason.
bool PersonalDisplay(std::string* error) {
  std::string name;
  if (!display::ChooseDisplay(std::getenv("DEVICE_DISPLAY"), isatty(0) && isatty(1), &name, error)) return false;
  if (name == "headless") {
    *error = "DEVICE_DISPLAY=headless shows nothing and takes no keys, so nobody could end the dialog; "
             "run dlgtest in a terminal without it, or use --snapshot to print the dialog";
    return false;
  }
  return display::StartDisplayFromEnvironment(error);
}

}  // namespace

int main(int argc, char** argv) {
  std::string script;
  std::string idText;
  bool snapshot = false;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return 0;
    }
    if (strcmp(argv[i], "--version") == 0) {
      printf("dlgtest (%s) %s\n", kProjectName, kProjectVersion);
      return 0;
    }
    if (strcmp(argv[i], "--snapshot") == 0) {
      snapshot = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      fprintf(stderr, "dlgtest: unknown option %s (see dlgtest --help)\n", argv[i]);
      return kExitBadInput;
    } else if (positional == 0) {
      script = argv[i];
      ++positional;
    } else if (positional == 1) {
      idText = argv[i];
      ++positional;
    } else {
      fprintf(stderr, "dlgtest: too many arguments (see dlgtest --help)\n");
      return kExitBadInput;
    }
  }
  if (positional != 2) {
    Usage(stderr);
    return kExitBadInput;
  }

  ResourceSet resources;
  rc::ScriptSymbols symbols;
  std::string error;
  if (!LoadResourceScript(script, &resources, &error, &symbols)) {
    fprintf(stderr, "dlgtest: %s\n", error.c_str());
    return kExitBadInput;
  }
  UINT id = 0;
  if (!ParseNumber(idText, &id)) {
    auto named = symbols.defines.find(idText);
    if (named == symbols.defines.end() || named->second > 0xFFFF) {
      fprintf(stderr, "dlgtest: %s is neither a dialog number (0 to 65535) nor a name %s defines; its dialog templates are %s\n",
              idText.c_str(), script.c_str(), TemplateList(resources, symbols).c_str());
      return kExitBadInput;
    }
    id = named->second;
  }
  auto found = resources.dialogs.find(id);
  if (found == resources.dialogs.end()) {
    fprintf(stderr, "dlgtest: %s has no dialog template %s; its dialog templates are %s\n", script.c_str(),
            idText.c_str(), TemplateList(resources, symbols).c_str());
    return kExitBadInput;
  }
  RegisterResources(resources);
  const DialogTemplate dialog = WithPlaceholders(found->second);

  if (snapshot) {
    fputs(TrimmedText(SnapshotDialog(dialog)).c_str(), stdout);
    return 0;
  }
  if (!PersonalDisplay(&error)) {
    fprintf(stderr, "dlgtest: %s\n", error.c_str());
    return kExitNoDisplay;
  }
  INT_PTR result = RunDialog(dialog);
  display::StopServer();
  return static_cast<int>(result);
}
