// What the configuration dialog shows for a loaded settings record: the
// check states and the time-out text. The dialog sets its controls from it,
// and `kalVNCCfg --show` prints it, so the two cannot differ.
#pragma once

#include "platform/base/cstring.h"
#include "settings/vnc_server_settings.h"

struct CfgShownSettings {
  bool logToFile;             // 132
  bool logDetailed;           // 133
  bool fileTransfers;         // 119: never shown checked
  bool httpServer;            // 129
  bool blockRemoteInput;      // 107: InputsEnabled inverted
  bool blockOnLocalActivity;  // 109
  CString timeout;            // 110
};

CfgShownSettings ShownSettingsOf(const CVncServerSettings& settings);
