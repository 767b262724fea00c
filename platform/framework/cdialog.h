// CDialog: a dialog from a template, modal (DoModal with a nested loop, the
// owner disabled meanwhile) or modeless (Create, DestroyWindow).
#pragma once

#include "platform/framework/cwnd.h"

// The message map routes IDOK and IDCANCEL to OnOK and OnCancel; both are virtual, so an override
// is reached without a new map entry.
class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  virtual INT_PTR DoModal();
  using CWnd::Create;
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL CreateIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr);
  void EndDialog(int result);

  // TRUE leaves the initial focus to the dialog system; FALSE says the override has set it.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id);
  DWORD GetDefID() const;

  UINT m_nIDHelp = 0;
  UINT m_nIDTemplate = 0;
  // Not owned. Its window handle is read when the dialog is created, so it must still exist then.
  CWnd* m_pParentWnd = nullptr;

 protected:
  HWND OwnerForModal() const;
  DECLARE_MESSAGE_MAP()
};
