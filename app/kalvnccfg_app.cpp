#include "app/kalvnccfg_app.h"

#include <string>

#include "admin_commands/status_command.h"
#include "config_dialog/kalvnccfg_dlg.h"
#include "kalVNCCfg_help.h"
#include "project_version.h"
#include "resources/resource.h"
#include "serialization/serialize_header.h"

BEGIN_MESSAGE_MAP(CkalVNCCfgApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

namespace {
// Every common control class the device offers.
constexpr DWORD kAllCommonControlClasses = 0xFF;

// The project's version, and the program version the serialized command
// layouts carry, which a peer checks before reading them.
const char* VersionText() {
  static const std::string text = std::string("kalVNCCfg (") + kProjectName + ") " + kProjectVersion +
                                  "\ncommand layouts: program version " +
                                  std::to_string(VT_CSerializeHeader::kCurrentProgramVersion) + "\n";
  return text.c_str();
}
}  // namespace

CkalVNCCfgApp::CkalVNCCfgApp() {
  m_bNeedsPerson = TRUE;
  m_pszUsage = kKalVNCCfgHelp;
  m_pszVersion = VersionText();
}

BOOL CkalVNCCfgApp::InitInstance() {
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), kAllCommonControlClasses};
  InitCommonControlsEx(&init);

  CAF_QueryServerStatus status;
  DWORD elapsed = 0;
  if (status.QueryStatus(&elapsed) == 0) {
    MessageBoxByStringId(IDS_SERVICE_NOT_STARTED, MB_OK | MB_ICONSTOP, 0);
    return FALSE;
  }

  CWinApp::InitInstance();
  CkalVNCCfgDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  // OK and Cancel end the program alike.
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

int MessageBoxByStringId(UINT stringId, UINT style, UINT helpContextId) {
  CString text;
  text.LoadString(stringId);
  return AfxMessageBox(text, style, helpContextId);
}
