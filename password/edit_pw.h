// CEditPW: the password edit control of the configuration dialog. It warns
// when it loses the focus while empty, since running the server without a
// password lets anyone in. The two password fields know each other, so
// moving straight from one empty field into the other warns once, not twice.
//
// Lives as a member of the dialog; every call runs on the dialog's thread.
#pragma once

#include "platform/framework/afxwin.h"

class CEditPW : public CEdit {
  DECLARE_DYNAMIC(CEditPW)

 public:
  CEditPW();
  ~CEditPW() override;

  // The other password field (not owned).
  void SetPartner(CEditPW* partner) { m_pPartner = partner; }
  // Caption of the warning; an empty text keeps the current one.
  void SetTitle(CString title);
  BOOL IsWarningPending() const { return m_bWarningPending; }
  void SetWarningPending(BOOL pending) { m_bWarningPending = pending; }
  LPCWSTR GetTitle() const { return m_pszTitle; }

 protected:
  afx_msg void OnKillFocus(CWnd* newWnd);
  DECLARE_MESSAGE_MAP()

 private:
  bool IsWarningDue(CWnd* newWnd);
  void ShowWarning();

  CEditPW* m_pPartner;
  WCHAR* m_pszTitle;
  BOOL m_bWarningPending;
};
