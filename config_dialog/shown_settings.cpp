#include "config_dialog/shown_settings.h"

CfgShownSettings ShownSettingsOf(const CVncServerSettings& settings) {
  CfgShownSettings shown;
  shown.logToFile = settings.GetDebugMode() == 2;
  shown.logDetailed = settings.GetDebugLevel() == 10;
  // File transfers cannot be switched on from here; the stored value is not shown.
  shown.fileTransfers = false;
  // Only 0 and 1 are ever written; any other stored value shows as checked,
  // so what is shown is what OK saves.
  shown.httpServer = settings.GetEnableHTTPDaemon() != 0;
  shown.blockRemoteInput = settings.GetInputsEnabled() == 0;
  shown.blockOnLocalActivity = settings.GetLocalInputsPriority() != 0;
  shown.timeout.Format(u"%d", static_cast<int>(settings.GetLocalInputsPriorityTime()));
  return shown;
}
