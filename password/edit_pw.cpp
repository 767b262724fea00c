#include "password/edit_pw.h"

#include <cstdlib>

#include "password/password_encoding.h"
#include "platform/base/codepage.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CEditPW, CEdit)

BEGIN_MESSAGE_MAP(CEditPW, CEdit)
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_PASTE, &CEditPW::OnPaste)
END_MESSAGE_MAP()

namespace {

// A press of the dialog's Cancel button takes the focus first; the dialog is
// then left without saving.
bool IsCancelPress(CWnd* newWnd, CWnd* parent) {
  return newWnd != nullptr && parent != nullptr && newWnd->GetDlgCtrlID() == IDCANCEL &&
         newWnd->GetParent() == parent && (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
}

}  // namespace

CEditPW::CEditPW() : m_pPartner(nullptr), m_pszTitle(nullptr), m_bWarningPending(FALSE) {}

CEditPW::~CEditPW() { free(m_pszTitle); }

void CEditPW::SetTitle(CString title) {
  if (title.IsEmpty()) return;
  free(m_pszTitle);
  m_pszTitle = _wcsdup(title);
}

bool CEditPW::IsWarningDue(CWnd* newWnd) {
  if (m_bLeaving || GetWindowTextLength() != 0) return false;
  if (IsCancelPress(newWnd, GetParent())) return false;
  if (m_pPartner == nullptr || m_pPartner->GetWindowTextLength() != 0) return true;
  // Both fields are empty.
  if (m_bWarningPending) return true;
  if (newWnd == nullptr) return false;
  if (newWnd->m_hWnd == m_pPartner->m_hWnd) {
    // Straight into the other empty field: it warns when it is left.
    m_pPartner->SetWarningPending(TRUE);
    return false;
  }
  if (m_pPartner->IsWarningPending()) {
    m_pPartner->SetWarningPending(FALSE);
    return false;
  }
  return true;
}

void CEditPW::ShowWarning() {
  CString text;
  text.LoadString(IDS_PASSWORD_WARNING);
  if (m_pszTitle == nullptr) {
    CString title;
    title.LoadString(IDS_TITLE);
    m_pszTitle = _wcsdup(title);
  }
  ::MessageBox(m_hWnd, text, m_pszTitle, MB_OK | MB_ICONEXCLAMATION);
  m_bWarningPending = FALSE;
}

void CEditPW::OnKillFocus(CWnd* newWnd) {
  if (IsWarningDue(newWnd)) ShowWarning();
  CEdit::OnKillFocus(newWnd);
  // The dialog learns where the focus was, so it can put it back after a
  // warning box took it away.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CEditPW::SelectPlaceholder() {
  CString text;
  GetWindowText(text);
  if (text == kPasswordPlaceholder) SetSel(0, -1);
}

void CEditPW::OnChar(UINT ch, UINT, UINT) {
  // Typed characters and Backspace edit; Ctrl+V comes back as WM_PASTE.
  if (ch == VK_BACK || ch >= 0x20) SelectPlaceholder();
  Default();
}

void CEditPW::OnKeyDown(UINT key, UINT, UINT) {
  // Shift+Delete cuts, which a password field refuses: nothing changes.
  if (key == VK_DELETE && (GetKeyState(VK_SHIFT) & 0x8000) == 0) SelectPlaceholder();
  Default();
}

LRESULT CEditPW::OnPaste(WPARAM, LPARAM) {
  SelectPlaceholder();
  return Default();
}
