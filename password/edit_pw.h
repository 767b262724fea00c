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
  // The dialog is being left without saving: an empty password is then
  // nothing to warn about.
  void SetLeaving() { m_bLeaving = TRUE; }

 protected:
  afx_msg void OnKillFocus(CWnd* newWnd);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg LRESULT OnPaste(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool IsWarningDue(CWnd* newWnd);
  void ShowWarning();
  // While the field shows the placeholder, an editing key replaces it whole:
  // it stands for the stored password and must never become part of a new one.
  void SelectPlaceholder();

  CEditPW* m_pPartner;
  WCHAR* m_pszTitle;
  BOOL m_bWarningPending;
  BOOL m_bLeaving = FALSE;
};
