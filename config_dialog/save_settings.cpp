// The save sequence behind OK: the controls are locked, their states copied
// into the settings record, the passwords encoded, the record written through
// the registry commands, all behind a progress window.
#include "config_dialog/cfg_control_lock.h"
#include "config_dialog/kalvnccfg_dlg.h"
#include "platform/base/codepage.h"
#include "platform/base/error_text.h"
#include "platform/base/winerror.h"
#include "platform/base/systime.h"
#include "platform/registry/registry_status.h"
#include "progress/progress_job.h"
#include "resources/resource.h"

namespace {

// Where the save has got to; the record's Save advances it too.
int g_nSaveStep = 0;

constexpr int kSaveRange = 1900;
// Long enough for the user to see the bar complete.
constexpr DWORD kFinishedPauseMs = 800;

void Step(CProgressJob& job) {
  g_nSaveStep += 100;
  job.SetPos(g_nSaveStep);
}

}  // namespace

void CkalVNCCfgDlg::OnOK() {
  if (SaveSettings() == 1) CDialog::OnOK();
}

int CkalVNCCfgDlg::SaveSettings() {
  BOOL saved;
  {
    CCfgControlLock lock(this);
    g_nSaveStep = 0;
    CString password;
    CString timeout;
    CString passwordViewOnly;
    CProgressJob job(false, 0, IDS_SAVING_SETTINGS, 0, kSaveRange, 0, 0, 0);
    job.SetStep(1);
    job.Start();

    Step(job);
    m_settings.SetDebugMode(m_chkLogToFile.GetCheck() == BST_CHECKED ? 2 : 0);
    Step(job);
    m_settings.SetDebugLevel(m_chkLogDetailed.GetCheck() == BST_CHECKED ? 10 : 2);
    Step(job);
    m_settings.SetEnableFileTransfers(static_cast<DWORD>(m_chkEnableFileTransfers.GetCheck()));
    Step(job);
    m_settings.SetEnableHTTPDaemon(static_cast<DWORD>(m_chkEnableHTTPDaemon.GetCheck()));
    Step(job);
    m_settings.SetInputsEnabled(m_chkBlockRemoteInput.GetCheck() == BST_CHECKED ? 0 : 1);
    Step(job);
    m_settings.SetLocalInputsPriority(static_cast<DWORD>(m_chkBlockOnLocalActivity.GetCheck()));
    m_editPassword.GetWindowText(password);
    Step(job);
    m_settings.SetPassword(password);
    password.Empty();
    m_editInactivityTimeout.GetWindowText(timeout);
    // Digits only, but as many as the user likes: a number past 32 bits
    // saturates rather than wrapping.
    LONG seconds = _wtoi(timeout);
    Step(job);
    m_settings.SetLocalInputsPriorityTime(seconds);
    m_editPasswordViewOnly.GetWindowText(passwordViewOnly);
    Step(job);
    m_settings.SetPasswordViewOnly(passwordViewOnly);
    passwordViewOnly.Empty();
    Step(job);
    saved = m_settings.Save(job, &g_nSaveStep);
    Step(job);
    job.SetPos(kSaveRange);
    Sleep(kFinishedPauseMs);
  }
  if (saved) return 1;

  // The dialog stays open for another try or Cancel, so it must look as its
  // rules say again.
  m_chkEnableService.EnableWindow(FALSE);
  m_chkEnableFileTransfers.EnableWindow(FALSE);
  m_btnHelp.EnableWindow(FALSE);
  ApplyControlRules();
  ReportSaveFailure(m_settings.GetSaveError());
  return 0;
}

namespace {

// The advice that fits why the registry refused, naming its file.
UINT SaveAdvice(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return IDS_SAVE_ADVICE_READ_ONLY;
    case ERROR_BADDB:
    case ERROR_REGISTRY_CORRUPT:
      return IDS_SAVE_ADVICE_DAMAGED;
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
      return IDS_SAVE_ADVICE_LOCKED;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return IDS_SAVE_ADVICE_DISK_FULL;
    default:
      return IDS_SAVE_ADVICE_OTHER;
  }
}

}  // namespace

CString CkalVNCCfgDlg::ErrorText(DWORD error) {
  WCHAR buffer[256];
  CString reason;
  if (FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer, 256,
                    nullptr) != 0) {
    reason = buffer;
  } else {
    CString format;
    format.LoadString(IDS_ERROR_NUMBER);
    reason.Format(format, static_cast<unsigned>(error));
  }
  return reason;
}

void CkalVNCCfgDlg::ReportSaveFailure(DWORD error) {
  CString file = CString::FromUtf8(RegistryDatabasePath());
  CString adviceFormat;
  adviceFormat.LoadString(SaveAdvice(error));
  CString advice;
  advice.Format(adviceFormat, file);
  CString format;
  format.LoadString(IDS_SAVE_FAILED);
  CString text;
  text.Format(format, ErrorText(error), advice);
  MessageBox(text, m_pszTitle, MB_OK | MB_ICONSTOP);
}

void CkalVNCCfgDlg::ReportLoadFailure(DWORD error) {
  std::string problem = RegistryStoreProblem();
  CString detail = CString::FromUtf8(problem.empty() ? RegistryDatabasePath() : problem);
  CString format;
  format.LoadString(IDS_LOAD_FAILED);
  CString text;
  text.Format(format, ErrorText(error), detail);
  MessageBox(text, m_pszTitle, MB_OK | MB_ICONEXCLAMATION);
}
