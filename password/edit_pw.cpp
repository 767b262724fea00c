#include "password/edit_pw.h"

#include <cstdlib>

#include "platform/base/codepage.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CEditPW, CEdit)

BEGIN_MESSAGE_MAP(CEditPW, CEdit)
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CEditPW::CEditPW() : m_pPartner(nullptr), m_pszTitle(nullptr), m_bWarningPending(FALSE) {}

CEditPW::~CEditPW() { free(m_pszTitle); }

void CEditPW::SetTitle(CString title) {
  if (title.IsEmpty()) return;
  free(m_pszTitle);
  m_pszTitle = _wcsdup(title);
}

bool CEditPW::IsWarningDue(CWnd* newWnd) {
  if (GetWindowTextLength() != 0) return false;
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
