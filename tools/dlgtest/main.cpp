// dlgtest: opens a dialog template of a resource script so a person can try
// it in the terminal, or prints how the terminal shows it.
//
//   dlgtest SCRIPT.rc ID             run it modally; the exit code is its result
//   dlgtest SCRIPT.rc ID --snapshot  print its terminal picture as plain text
//
// Exit codes: the dialog's result (1 OK, 2 Cancel); 0 after a snapshot;
// 2 when there is no display; 3 for a missing or bad script or an unknown ID.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/display_server.h"
#include "platform/display/select.h"
#include "platform/terminal_display/screen_composer.h"
#include "tools/dlgtest/dialog_runner.h"
#include "tools/dlgtest/script_loader.h"

namespace {

constexpr int kExitNoDisplay = 2;
constexpr int kExitBadInput = 3;

void Usage(FILE* out) {
  fputs(
      "usage: dlgtest SCRIPT.rc ID [--snapshot]\n"
      "\n"
      "Opens dialog template ID of the resource script SCRIPT.rc modally, so it can\n"
      "be tried out: Tab and Shift+Tab move between controls, Space and clicks press\n"
      "buttons and check boxes, text can be typed into edits. Enter and Escape end it;\n"
      "the exit code is the dialog's result (1 for OK, 2 for Cancel).\n"
      "\n"
      "  --snapshot  print how the terminal shows the freshly opened dialog, one line\n"
      "              per character row, as plain text, and exit with 0\n"
      "  --help      print this text\n"
      "\n"
      "The display is the terminal; DEVICE_DISPLAY=terminal|headless chooses another.\n"
      "Exit code 3: the script is missing or malformed, or has no dialog ID.\n",
      out);
}

bool ParseId(const char* text, UINT* id) {
  char* end = nullptr;
  errno = 0;
  unsigned long value = strtoul(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno != 0 || value > 0xFFFF || text[0] == '-') return false;
  *id = static_cast<UINT>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script;
  const char* idText = nullptr;
  bool snapshot = false;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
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
  UINT id = 0;
  if (!ParseId(idText, &id)) {
    fprintf(stderr, "dlgtest: %s is not a dialog ID (a number from 0 to 65535)\n", idText);
    return kExitBadInput;
  }

  ResourceSet resources;
  std::string error;
  if (!LoadResourceScript(script, &resources, &error)) {
    fprintf(stderr, "dlgtest: %s\n", error.c_str());
    return kExitBadInput;
  }
  auto found = resources.dialogs.find(id);
  if (found == resources.dialogs.end()) {
    fprintf(stderr, "dlgtest: %s has no dialog template %u\n", script.c_str(), id);
    return kExitBadInput;
  }
  RegisterResources(resources);

  if (snapshot) {
    fputs(TrimmedText(SnapshotDialog(found->second)).c_str(), stdout);
    return 0;
  }
  if (!display::StartDisplayFromEnvironment(&error)) {
    fprintf(stderr, "dlgtest: %s\n", error.c_str());
    return kExitNoDisplay;
  }
  INT_PTR result = RunDialog(found->second);
  display::StopServer();
  return static_cast<int>(result);
}
