// CkalVNCCfgDlg: the program's one window. It shows the VNC server's
// settings, keeps the enabled states of dependent controls consistent while
// the user edits, and on OK saves everything behind a progress window.
// Cancel closes it without writing anything.
//
// Everything here runs on the application's main thread.
#pragma once

#include "password/edit_pw.h"
#include "platform/framework/afxwin.h"
#include "platform/modules/libloader.h"
#include "settings/vnc_server_settings.h"

class CkalVNCCfgDlg : public CDialog {
  DECLARE_DYNAMIC(CkalVNCCfgDlg)

 public:
  explicit CkalVNCCfgDlg(CWnd* parent = nullptr);
  ~CkalVNCCfgDlg() override;

  // The save sequence behind OK. 1 when the settings were saved; 0 when the
  // registry refused them (the user has been told, the dialog stays open).
  int SaveSettings();

  DWORD GetOemIdentifier() const { return m_dwOemId; }
  LPCWSTR GetTitle() const { return m_pszTitle; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnBlockOnLocalActivity();
  afx_msg void OnBlockRemoteInput();
  afx_msg void OnLogToFile();
  afx_msg void OnEnableService();
  DECLARE_MESSAGE_MAP()

 private:
  friend class CCfgControlLock;

  // The enabled states the control rules give, from the current check states.
  void ApplyControlRules();
  void ReportSaveFailure(DWORD error);
  // Before the dialog shows: the stored settings could not be read, so the
  // controls show the defaults.
  void ReportLoadFailure(DWORD error);
  static CString ErrorText(DWORD error);

  HMODULE m_hOemLibrary;
  DWORD m_dwOemId;
  CVncServerSettings m_settings;
  WCHAR* m_pszTitle;
  HICON m_hIcon;

  CButton m_btnOK;
  CButton m_btnCancel;
  CButton m_chkBlockRemoteInput;      // 107
  CButton m_chkBlockOnLocalActivity;  // 109
  CEdit m_editInactivityTimeout;      // 110
  CStatic m_lblInactivityTimeout;     // 111
  CEditPW m_editPassword;             // 113
  CEditPW m_editPasswordViewOnly;     // 114
  CButton m_chkEnableFileTransfers;   // 119
  CButton m_chkEnableHTTPDaemon;      // 129
  CButton m_chkLogToFile;             // 132
  CButton m_chkLogDetailed;           // 133
  CButton m_chkEnableService;         // 134
  CButton m_btnHelp;                  // 57670
};
