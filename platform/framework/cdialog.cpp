/*
 * Creates dialog windows from templates and ties them to their CDialog objects. DoModal and
 * CreateIndirect both hook window creation first, so the new window is attached to this object and
 * its messages reach WindowProc. WM_INITDIALOG leads to OnInitDialog, which fills the controls
 * from the members; OnOK reads them back and ends the dialog. DoModal then returns the loop's
 * result, while a modeless dialog lives on after Create.
 */
#include "platform/framework/afxwin.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_nIDTemplate(templateId), m_pParentWnd(parent) {}

// Prefers the top-level window of the given parent, then the main window if it is visible and not
// this dialog; otherwise the dialog has no owner.
HWND CDialog::OwnerForModal() const {
  if (m_pParentWnd != nullptr && m_pParentWnd->m_hWnd != nullptr) return GetAncestorTopLevel(m_pParentWnd->m_hWnd);
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main != this && main->m_hWnd != nullptr && ::IsWindowVisible(main->m_hWnd)) return main->m_hWnd;
  return nullptr;
}

INT_PTR CDialog::DoModal() {
  const DialogTemplate* found = FindDialogTemplate(m_nIDTemplate);
  if (found == nullptr) return -1;
  // Works on a copy, so clearing WS_VISIBLE does not alter the stored template.
  DialogTemplate t = *found;
  t.style &= ~WS_VISIBLE;
  HWND owner = OwnerForModal();
  AfxHookWindowCreate(this);
  HWND h = CreateDialogIndirectParam(AfxGetResourceHandle(), &t, owner, nullptr, 0);
  AfxUnhookWindowCreate();
  if (h == nullptr) return -1;
  INT_PTR result = RunModalDialogLoop(h, owner);
  // The window can outlast the modal loop, so it is destroyed here before the result goes back.
  if (::IsWindow(h)) ::DestroyWindow(h);
  return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  // A null parent keeps the one given to the constructor.
  if (parent != nullptr) m_pParentWnd = parent;
  return CreateIndirect(FindDialogTemplate(templateId), m_pParentWnd);
}

BOOL CDialog::CreateIndirect(const DialogTemplate* dialog, CWnd* parent) {
  if (dialog == nullptr) return FALSE;
  AfxHookWindowCreate(this);
  HWND h = CreateDialogIndirectParam(AfxGetResourceHandle(), dialog, parent != nullptr ? parent->m_hWnd : nullptr,
                                     nullptr, 0);
  AfxUnhookWindowCreate();
  // Also checks that the hook attached the new window to this object.
  return h != nullptr && h == m_hWnd;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When the exchange or validation fails, the dialog stays open for correction.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  return m_hWnd != nullptr && ::IsDialogMessage(m_hWnd, msg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CWnd::OnCmdMsg(nID, nCode, wParam, lParam, result)) return TRUE;
  // Commands the dialog does not handle go to the application.
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, wParam, lParam, result);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled ahead of the message map, so initialisation goes through the virtual OnInitDialog.
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

// With a last argument of 0, the first selects the direction: 0 forward, 1 back. GotoDlgCtrl
// passes TRUE to say the first is a window handle.
void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* control) {
  ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}
void CDialog::SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }
