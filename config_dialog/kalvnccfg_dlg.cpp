/*
 * Builds the dialog's title and icon, fills the controls from the stored settings and greys those
 * that depend on others. The base OnInitDialog attaches the control members through
 * DoDataExchange; only then can the loaded record be shown. From there the click handlers read the
 * check boxes themselves, not the record, and change only enabled states. Check states and texts
 * reach the record when SaveSettings reads them.
 */
#include "config_dialog/kalvnccfg_dlg.h"

#include <cstdlib>

#include "config_dialog/shown_settings.h"
#include "platform/base/codepage.h"

#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CkalVNCCfgDlg, CDialog)

BEGIN_MESSAGE_MAP(CkalVNCCfgDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDOK, &CkalVNCCfgDlg::OnOK)
  ON_BN_CLICKED(IDC_BLOCK_ON_LOCAL_ACTIVITY, &CkalVNCCfgDlg::OnBlockOnLocalActivity)
  ON_BN_CLICKED(IDC_BLOCK_REMOTE_INPUT, &CkalVNCCfgDlg::OnBlockRemoteInput)
  ON_BN_CLICKED(IDC_LOG_TO_FILE, &CkalVNCCfgDlg::OnLogToFile)
  ON_BN_CLICKED(IDC_ENABLE_SERVICE, &CkalVNCCfgDlg::OnEnableService)
END_MESSAGE_MAP()

namespace {

// The string that names this device's maker, where it has one; none here.
constexpr UINT kOemTitleStringId = 7332;
// The maker's icon, where the device has one; otherwise the program's own.
constexpr UINT kOemIconId = 7702;

typedef DWORD (*GetOemIdProc)();

// Characters a VNC password can hold: one DES block.
constexpr UINT kPasswordLength = 8;

int Check(bool on) { return on ? BST_CHECKED : BST_UNCHECKED; }

}  // namespace

CkalVNCCfgDlg::CkalVNCCfgDlg(CWnd* parent)
    : CDialog(IDD_KALVNCCFG_DIALOG, parent), m_hOemLibrary(nullptr), m_dwOemId(0), m_pszTitle(nullptr),
      m_hIcon(nullptr) {
  // The library is optional: without it, or without the export, the identifier stays 0. The handle
  // is kept until the destructor frees it.
  m_hOemLibrary = LoadLibrary(u"OEM.DLL");
  if (m_hOemLibrary != nullptr) {
    // Through the generic function type: an export's real type is the library's word.
    if (FARPROC proc = GetProcAddress(m_hOemLibrary, u"GetOemId"))
      m_dwOemId = reinterpret_cast<GetOemIdProc>(reinterpret_cast<void (*)()>(proc))();
  }

  CWinApp* app = AfxGetApp();
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(kOemIconId), nullptr);
  m_hIcon = ::LoadIcon(module, MAKEINTRESOURCE(kOemIconId));
  if (m_hIcon == nullptr) m_hIcon = app != nullptr ? app->LoadIcon(IDR_MAINFRAME) : ::LoadIcon(module, MAKEINTRESOURCE(IDR_MAINFRAME));

  CString maker;
  maker.LoadString(kOemTitleStringId);
  CString name;
  name.LoadString(IDS_TITLE);
  CString title = maker + u" " + name;
  // The dialog needs a copy that outlives the local string. It comes from the C heap, so the
  // destructor releases it with free, and what GetTitle returns is valid only as long as the
  // dialog.
  m_pszTitle = _wcsdup(title);

  m_editPassword.SetTitle(m_pszTitle);
  m_editPasswordViewOnly.SetTitle(m_pszTitle);
  m_editPassword.SetPartner(&m_editPasswordViewOnly);
  m_editPasswordViewOnly.SetPartner(&m_editPassword);
}

// The icon is not destroyed here, because LoadIcon hands out a shared one.
CkalVNCCfgDlg::~CkalVNCCfgDlg() {
  if (m_hOemLibrary != nullptr) FreeLibrary(m_hOemLibrary);
  free(m_pszTitle);
}

void CkalVNCCfgDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDOK, m_btnOK);
  DDX_Control(dx, IDCANCEL, m_btnCancel);
  DDX_Control(dx, IDC_ENABLE_SERVICE, m_chkEnableService);
  DDX_Control(dx, IDC_ENABLE_HTTPD, m_chkEnableHTTPDaemon);
  DDX_Control(dx, IDC_LOG_TO_FILE, m_chkLogToFile);
  DDX_Control(dx, IDC_LOG_DETAILED, m_chkLogDetailed);
  DDX_Control(dx, IDC_BLOCK_REMOTE_INPUT, m_chkBlockRemoteInput);
  DDX_Control(dx, IDC_BLOCK_ON_LOCAL_ACTIVITY, m_chkBlockOnLocalActivity);
  DDX_Control(dx, IDC_INACTIVITY_TIMEOUT, m_editInactivityTimeout);
  DDX_Control(dx, IDC_ENABLE_FILETRANSFERS, m_chkEnableFileTransfers);
  DDX_Control(dx, IDC_PASSWORD, m_editPassword);
  DDX_Control(dx, IDC_PASSWORD_VIEWONLY, m_editPasswordViewOnly);
  DDX_Control(dx, IDC_STATIC_INACTIVITY_TIMEOUT, m_lblInactivityTimeout);
  DDX_Control(dx, ID_HELP, m_btnHelp);
}

BOOL CkalVNCCfgDlg::OnInitDialog() {
  // Must come first: it runs DoDataExchange, and until then the control members have no window to
  // act on.
  CDialog::OnInitDialog();
  if (CWnd* help = GetDlgItem(ID_HELP)) help->EnableWindow(FALSE);
  SetWindowText(m_pszTitle);
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  m_settings.Load();
  // A failed load does not stop the dialog. The message box returns first, then the controls are
  // filled from whatever the record holds.
  if (m_settings.GetLoadError() != 0) ReportLoadFailure(m_settings.GetLoadError());
  m_editPassword.SetLimitText(kPasswordLength);
  m_editPasswordViewOnly.SetLimitText(kPasswordLength);

  CfgShownSettings shown = ShownSettingsOf(m_settings);
  m_chkEnableService.SetCheck(BST_UNCHECKED);
  m_chkEnableService.EnableWindow(FALSE);
  m_chkLogToFile.SetCheck(Check(shown.logToFile));
  m_chkLogDetailed.SetCheck(Check(shown.logDetailed));
  m_chkLogDetailed.EnableWindow(shown.logToFile);
  // The shown value is always false, and SaveSettings reads this box, so OK puts 0 in the record
  // whatever was loaded.
  m_chkEnableFileTransfers.SetCheck(Check(shown.fileTransfers));
  m_chkEnableFileTransfers.EnableWindow(FALSE);
  m_chkEnableHTTPDaemon.SetCheck(Check(shown.httpServer));
  m_chkEnableHTTPDaemon.EnableWindow(TRUE);

  m_chkBlockRemoteInput.SetCheck(Check(shown.blockRemoteInput));
  // The same rule as OnBlockRemoteInput, worked out from the loaded values. With local blocking
  // on, the time-out is editable if remote input is allowed and grey if it is blocked.
  BOOL timeoutEnabled = !shown.blockRemoteInput && shown.blockOnLocalActivity;
  m_chkBlockOnLocalActivity.EnableWindow(!shown.blockRemoteInput);
  m_lblInactivityTimeout.EnableWindow(timeoutEnabled);
  m_editInactivityTimeout.EnableWindow(timeoutEnabled);
  m_chkBlockOnLocalActivity.SetCheck(Check(shown.blockOnLocalActivity));

  // The stored password is not put in the field; a fixed placeholder stands there instead.
  m_editPassword.SetWindowText(kPasswordPlaceholder);
  m_editInactivityTimeout.SetWindowText(shown.timeout);
  m_editPasswordViewOnly.SetWindowText(kPasswordPlaceholder);
  // TRUE leaves the initial focus to the dialog manager.
  return TRUE;
}

// Two calls cover all the rules, since OnBlockRemoteInput goes on to the time-out itself when
// remote input is allowed. SaveSettings needs this after a failed save, when the lock has enabled
// everything in its list.
void CkalVNCCfgDlg::ApplyControlRules() {
  OnBlockRemoteInput();
  OnLogToFile();
}

void CkalVNCCfgDlg::OnSysCommand(UINT, LPARAM) { Default(); }
void CkalVNCCfgDlg::OnPaint() { Default(); }
HCURSOR CkalVNCCfgDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

// Blocking all remote input makes the local-activity choice pointless, so that box and the
// time-out go grey. Its tick is kept: when the block is lifted, OnBlockOnLocalActivity reads it
// and a ticked box brings the time-out back.
void CkalVNCCfgDlg::OnBlockRemoteInput() {
  if (m_chkBlockRemoteInput.GetCheck() == BST_CHECKED) {
    m_chkBlockOnLocalActivity.EnableWindow(FALSE);
    m_lblInactivityTimeout.EnableWindow(FALSE);
    m_editInactivityTimeout.EnableWindow(FALSE);
  } else {
    m_chkBlockOnLocalActivity.EnableWindow(TRUE);
    OnBlockOnLocalActivity();
  }
}

void CkalVNCCfgDlg::OnBlockOnLocalActivity() {
  BOOL on = m_chkBlockOnLocalActivity.GetCheck() == BST_CHECKED;
  m_lblInactivityTimeout.EnableWindow(on);
  m_editInactivityTimeout.EnableWindow(on);
}

// A ticked detail box keeps its tick while grey, and SaveSettings still stores level 10 for it.
void CkalVNCCfgDlg::OnLogToFile() { m_chkLogDetailed.EnableWindow(m_chkLogToFile.GetCheck() == BST_CHECKED); }

void CkalVNCCfgDlg::OnEnableService() {}

void CkalVNCCfgDlg::OnCancel() {
  // Cancel, Escape and the close box save nothing: an empty password field is
  // then nothing to warn about.
  m_editPassword.SetLeaving();
  m_editPasswordViewOnly.SetLeaving();
  // Comes last because it ends the dialog; both fields must know by then that the user is leaving.
  CDialog::OnCancel();
}
