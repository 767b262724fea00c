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

 protected:
  DECLARE_MESSAGE_MAP()
};

// Shows string `stringId` in the application message box (a missing string
// shows empty text) and returns the button pressed.
int MessageBoxByStringId(UINT stringId, UINT style, UINT helpContextId);
