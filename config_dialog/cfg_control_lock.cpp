/*
 * Each list of controls is walked once, in the constructor to grey them and in the destructor to
 * enable them, with no record of what was enabled before. SaveSettings holds the lock in an inner
 * block, so the destructor has run before a failed save puts the dependent controls right.
 */
#include "config_dialog/cfg_control_lock.h"

#include "config_dialog/kalvnccfg_dlg.h"

// The pointer is kept for the destructor, so the dialog must outlive the lock. The casts give the
// braced list one element type, which mixed button and edit pointers would not.
CCfgControlLock::CCfgControlLock(CkalVNCCfgDlg* dialog) : m_pDialog(dialog) {
  CkalVNCCfgDlg& d = *m_pDialog;
  for (CWnd* control : {static_cast<CWnd*>(&d.m_chkEnableService), static_cast<CWnd*>(&d.m_chkEnableHTTPDaemon),
                        static_cast<CWnd*>(&d.m_chkLogToFile), static_cast<CWnd*>(&d.m_chkLogDetailed),
                        static_cast<CWnd*>(&d.m_chkBlockRemoteInput), static_cast<CWnd*>(&d.m_chkBlockOnLocalActivity),
                        static_cast<CWnd*>(&d.m_editInactivityTimeout), static_cast<CWnd*>(&d.m_chkEnableFileTransfers),
                        static_cast<CWnd*>(&d.m_editPassword), static_cast<CWnd*>(&d.m_editPasswordViewOnly),
                        static_cast<CWnd*>(&d.m_btnOK), static_cast<CWnd*>(&d.m_btnCancel),
                        static_cast<CWnd*>(&d.m_btnHelp)})
    control->EnableWindow(FALSE);
}

// A detail box that was grey before the lock comes out enabled too.
CCfgControlLock::~CCfgControlLock() {
  CkalVNCCfgDlg& d = *m_pDialog;
  // The service and file-transfer boxes are never the user's to change.
  for (CWnd* control : {static_cast<CWnd*>(&d.m_chkEnableHTTPDaemon), static_cast<CWnd*>(&d.m_chkLogToFile),
                        static_cast<CWnd*>(&d.m_chkLogDetailed), static_cast<CWnd*>(&d.m_chkBlockRemoteInput),
                        static_cast<CWnd*>(&d.m_chkBlockOnLocalActivity), static_cast<CWnd*>(&d.m_editInactivityTimeout),
                        static_cast<CWnd*>(&d.m_editPassword), static_cast<CWnd*>(&d.m_editPasswordViewOnly),
                        static_cast<CWnd*>(&d.m_btnOK), static_cast<CWnd*>(&d.m_btnCancel),
                        static_cast<CWnd*>(&d.m_btnHelp)})
    control->EnableWindow(TRUE);
}
