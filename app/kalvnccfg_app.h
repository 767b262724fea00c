// CkalVNCCfgApp: the application object. Its initialisation checks that the
// administrative service answers, runs the configuration dialog modally and
// lets the process end; there is no message loop of its own.
#pragma once

#include "platform/framework/afxwin.h"

class CkalVNCCfgApp : public CWinApp {
 public:
  CkalVNCCfgApp();
  // Always FALSE: the process ends when the dialog (or the refusal) closes.
  BOOL InitInstance() override;
  // --help, or a usage error with its own exit status.
  int ProcessArguments(int argc, char** argv) override;
  // The exit status InitInstance decided (see app/exit_codes.h).
  int ExitInstance() override;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  int m_nExitCode = 0;
};

// Shows string `stringId` in the application message box (a missing string
// shows empty text) and returns the button pressed.
int MessageBoxByStringId(UINT stringId, UINT style, UINT helpContextId);
