#include "app/kalvnccfg_app.h"

#include "admin_commands/status_command.h"
#include "app/exit_codes.h"
#include "config_dialog/kalvnccfg_dlg.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CkalVNCCfgApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

namespace {
// Every common control class the device offers.
constexpr DWORD kAllCommonControlClasses = 0xFF;
}  // namespace

CkalVNCCfgApp::CkalVNCCfgApp() {
  m_bNeedsPerson = TRUE;
  m_pszUsage =
      "usage: kalVNCCfg\n"
      "Edits the settings of the Quintara VNC server in one dialog: logging, the HTTP\n"
      "server, remote input, and the primary and view-only passwords (stored\n"
      "DES-encrypted). OK saves, Cancel or Escape leaves without saving.\n"
      "\n"
      "Display: the terminal it runs in (at least 80 x 23; 86 columns show the dialog\n"
      "at full scale). DEVICE_DISPLAY=terminal chooses it; DEVICE_DISPLAY=headless is\n"
      "for tests and is refused here, as nobody could answer the dialog.\n"
      "Keys: Tab and Shift+Tab move, Space toggles, Enter is OK, Escape is Cancel.\n"
      "\n"
      "Settings: HKLM\\Software\\Veltrona\\kalVNCSrv in the device registry, the file\n"
      "registry.db in $DEVICE_STATE_DIR (else $XDG_STATE_HOME/quintara-device, else\n"
      "~/.local/state/quintara-device). See them with:\n"
      "  reg query 'HKLM\\Software\\Veltrona\\kalVNCSrv'\n"
      "\n"
      "Exit status:\n"
      "  0  OK saved the settings\n"
      "  1  Cancel, Escape or the close box: nothing was saved\n"
      "  2  no display a person can use\n"
      "  3  usage error (unknown option): nothing was written\n"
      "  4  the registry refused the save: nothing was written\n"
      "  5  the administrative service kalAdminSrv does not answer\n";
}

BOOL CkalVNCCfgApp::InitInstance() {
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), kAllCommonControlClasses};
  InitCommonControlsEx(&init);

  CAF_QueryServerStatus status;
  DWORD elapsed = 0;
  if (status.QueryStatus(&elapsed) == 0) {
    MessageBoxByStringId(IDS_SERVICE_NOT_STARTED, MB_OK | MB_ICONSTOP, 0);
    m_nExitCode = kExitServiceNotRunning;
    return FALSE;
  }

  CWinApp::InitInstance();
  CkalVNCCfgDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  // OK and Cancel both end the program; the exit status tells them apart.
  m_nExitCode = dialog.DoModal() == IDOK ? kExitSaved : kExitCancelled;
  m_pMainWnd = nullptr;
  return FALSE;
}

int CkalVNCCfgApp::ProcessArguments(int argc, char** argv) {
  int code = CWinApp::ProcessArguments(argc, argv);
  // Anything but --help is a usage error, with a code of its own.
  return code > 0 ? kExitUsage : code;
}

int CkalVNCCfgApp::ExitInstance() { return m_nExitCode; }

int MessageBoxByStringId(UINT stringId, UINT style, UINT helpContextId) {
  CString text;
  text.LoadString(stringId);
  return AfxMessageBox(text, style, helpContextId);
}
