// CkalVNCCfgApp: the application object. Its initialisation checks that the
// administrative service answers, runs the configuration dialog modally and
// lets the process end; there is no message loop of its own. With the
// scripted options the same dialog runs on the headless display, played by
// CSettingsScript, or --show prints what it would show.
#pragma once

#include "app/command_line.h"
#include "app/password_input.h"
#include "platform/framework/afxwin.h"

class CkalVNCCfgApp : public CWinApp {
 public:
  CkalVNCCfgApp();
  // Always FALSE: the process ends when the dialog (or the refusal) closes.
  BOOL InitInstance() override;
  // --help, --show, usage errors, and the passwords of a scripted run (read
  // before any display starts).
  int ProcessArguments(int argc, char** argv) override;
  // The exit status InitInstance decided (see app/exit_codes.h).
  int ExitInstance() override;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  int RunScripted();

  int m_nExitCode = 0;
  KalVncCfgOptions m_options;
  ScriptedPasswords m_passwords;
};

// Shows string `stringId` in the application message box (a missing string
// shows empty text) and returns the button pressed.
int MessageBoxByStringId(UINT stringId, UINT style, UINT helpContextId);
