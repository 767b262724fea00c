/*
 * Binds window objects to window handles and routes each window's messages through its object.
 * SubclassWindow and the creation hook record the object in a process-wide map and install
 * AfxWndProc, keeping the earlier procedure in m_pfnSuper. AfxWndProc looks the object up, and
 * WindowProc tries its message map before falling back to the saved procedure. The pending
 * creation and the stack of current messages are thread-local, while a mutex guards the maps. The
 * DDX functions at the end exchange values between dialog controls and variables, in the direction
 * given by m_bSaveAndValidate.
 */
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/framework/afxwin.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
// The marker constructor stores the value in m_hWnd without entering it in the permanent map, so
// the destructor has nothing to undo.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

namespace {

// One non-recursive mutex guards both maps, so code holding it must not call another function that
// locks it. This is why FromHandle searches the permanent map itself instead of calling
// FromHandlePermanent.
struct Maps {
  std::mutex mutex;
  std::unordered_map<HWND, CWnd*> permanent;
  // Stand-ins for windows without an object; window handles are never
  // reused, so one per handle is enough.
  std::unordered_map<HWND, CWnd*> temporary;
};
Maps& M() {
  static Maps* m = new Maps;  // outlives static destruction
  return *m;
}

// The object waiting for the next window created on this thread; CreateHook consumes it.
thread_local CWnd* t_hookWnd = nullptr;
// A stack, because handling one message can send another on the same thread. Default works on the
// innermost one.
thread_local std::vector<MSG> t_currentMsg;

void CreateHook(HWND hwnd) {
  CWnd* wnd = t_hookWnd;
  if (wnd == nullptr) return;
  // Cleared before anything else, so that a further window created during this one's setup is not
  // bound to the same object.
  t_hookWnd = nullptr;
  wnd->Attach(hwnd);
  wnd->m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
}

}  // namespace

void AfxHookWindowCreate(CWnd* wnd) {
  // The static initialiser installs the hook once per process; later calls only set the thread's
  // pending object.
  static bool installed = (SetWindowCreateHook(&CreateHook), true);
  (void)installed;
  t_hookWnd = wnd;
}

void AfxUnhookWindowCreate() { t_hookWnd = nullptr; }

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (wnd == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  // Pushed before the handler and popped after it, so Default called from the handler finds this
  // message, even after nested ones have come and gone.
  t_currentMsg.push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
  LRESULT r = wnd->WindowProc(message, wParam, lParam);
  t_currentMsg.pop_back();
  if (message == WM_NCDESTROY) {
    // The window is gone: the object lets go of it and may delete itself.
    if (CWnd::FromHandlePermanent(hwnd) == wnd) {
      // Reached only while the map still holds wnd for this handle, so an object that a handler
      // detached or destroyed is not touched. PostNcDestroy comes last because nothing may use the
      // object after it.
      wnd->Detach();
      wnd->m_pfnSuper = nullptr;
      wnd->PostNcDestroy();
    }
  }
  return r;
}

CWnd::~CWnd() {
  // An object going away while its window lives: the window keeps working
  // with its own procedure.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
    // The window gets its own procedure back before the map entry goes. Otherwise AfxWndProc would
    // find no object and send a control's messages to the system default, losing the control's
    // behaviour.
    if (m_pfnSuper != nullptr && ::IsWindow(m_hWnd)) SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(M().mutex);
  auto it = M().permanent.find(hwnd);
  return it == M().permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(M().mutex);
  if (auto it = M().permanent.find(hwnd); it != M().permanent.end()) return it->second;
  // Indexing inserts a null entry for a new handle, and the reference lets the code below fill it
  // in place.
  CWnd*& temp = M().temporary[hwnd];
  if (temp == nullptr) {
    temp = new CWnd;
    temp->m_hWnd = hwnd;
  }
  return temp;
}

BOOL CWnd::Attach(HWND hwnd) {
  // An object holds one handle at a time: it must be detached before it can be attached to another
  // window.
  if (hwnd == nullptr || m_hWnd != nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(M().mutex);
  m_hWnd = hwnd;
  M().permanent[hwnd] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h != nullptr) {
    std::lock_guard<std::mutex> lock(M().mutex);
    auto it = M().permanent.find(h);
    // Another object may have been attached to the same handle since; its entry must stay.
    if (it != M().permanent.end() && it->second == this) M().permanent.erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // Attach comes before the procedure is replaced, so AfxWndProc can find the object from the
  // first message on. It also fails when this object already has a window, which leaves hwnd
  // untouched.
  if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
  m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  return parent != nullptr ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // Skipped when no procedure was saved, as after a plain Attach.
  if (m_hWnd != nullptr && m_pfnSuper != nullptr) SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  // The hook attaches the object while CreateWindowEx is still running, which lets messages sent
  // during creation reach its handlers.
  AfxHookWindowCreate(this);
  HWND h = ::CreateWindowEx(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu,
                            GetModuleHandle(nullptr), param);
  // Creation can fail before the hook runs; clearing the slot keeps the thread's next window from
  // being bound to this object.
  AfxUnhookWindowCreate();
  return h != nullptr && m_hWnd == h;
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // A RECT holds edges, so the size is their difference: {10, 20, 110, 50} gives position 10, 20
  // and size 100 by 30. For a child window the menu argument carries the control id.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)));
}

BOOL CWnd::DestroyWindow() { return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
  return r;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Commands are matched by id and notification code through OnCommand, whereas other messages are
  // looked up by number alone with code and id 0.
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 0;
      return TRUE;
    }
    return FALSE;
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  if (e == nullptr) return FALSE;
  *result = 0;
  // The thunks made by the map macros return TRUE, so a handler that also wants default processing
  // has to call Default itself.
  return e->pfn(this, wParam, lParam, result);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the id and the high word the notification code: wParam 0x030003E9 gives id
  // 1001 and code 0x0300, EN_CHANGE.
  return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), wParam, lParam, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // CallWindowProc is required here, as the saved value may be a special handle and not a callable
  // address.
  if (m_pfnSuper != nullptr) return CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  // Outside AfxWndProc there is no current message and the result is 0. Otherwise the message is
  // replayed with its original parameters, so call this on the object whose handler is running.
  if (t_currentMsg.empty()) return 0;
  MSG m = t_currentMsg.back();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::PostNcDestroy() {}
void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  // TRUE copies from the controls to the variables, FALSE the other way; DoDataExchange overrides
  // read the direction from dx.
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

LRESULT CWnd::SendMessage(UINT m, WPARAM w, LPARAM l) const { return ::SendMessage(m_hWnd, m, w, l); }
BOOL CWnd::PostMessage(UINT m, WPARAM w, LPARAM l) const { return ::PostMessage(m_hWnd, m, w, l); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
int CWnd::GetWindowText(LPTSTR buffer, int count) const { return ::GetWindowText(m_hWnd, buffer, count); }
void CWnd::GetWindowText(CString& text) const {
  // The length excludes the terminator, hence n + 1 as the buffer count.
  int n = GetWindowTextLength();
  ::GetWindowText(m_hWnd, text.GetBufferSetLength(n), n + 1);
  // Sets the length from the text actually copied, which can be shorter than the length reported.
  text.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(GetAncestorTopLevel(m_hWnd)); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
void CWnd::GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
void CWnd::GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
// Treats the rectangle as two adjacent points, left/top and right/bottom, and converts each in
// place.
void CWnd::ScreenToClient(LPRECT r) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r->right));
}
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
void CWnd::ClientToScreen(LPRECT r) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r->right));
}
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
void CWnd::MoveWindow(LPCRECT r, BOOL repaint) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int w, int h, UINT flags) {
  // A null handle equals HWND_TOP, so passing no window places this one at the top unless flags
  // has SWP_NOZORDER.
  return ::SetWindowPos(m_hWnd, after != nullptr ? after->m_hWnd : nullptr, x, y, w, h, flags);
}
BOOL CWnd::BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
void CWnd::CenterWindow(CWnd*) {
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  // Half the leftover screen space goes on each side: a 400-wide window on a 1920-wide screen
  // lands at x = 760.
  int w = r.right - r.left, h = r.bottom - r.top;
  ::SetWindowPos(m_hWnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
HICON CWnd::SetIcon(HICON icon, BOOL big) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}
HICON CWnd::GetIcon(BOOL big) const { return reinterpret_cast<HICON>(SendMessage(WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0)); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  // Removal happens first, so a bit in both masks ends up set: style 5, remove 4, add 2 gives 3.
  DWORD style = GetStyle(), next = (style & ~remove) | add;
  if (style == next) return FALSE;
  ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(next));
  // Some style changes show only after a call such as this with SWP_FRAMECHANGED; the added flags
  // keep size, position and z-order as they are.
  if (flags != 0) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetExStyle(), next = (style & ~remove) | add;
  if (style == next) return FALSE;
  ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(next));
  if (flags != 0) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemText(m_hWnd, id, text); }
int CWnd::GetDlgItemText(int id, CString& text) const {
  CWnd* item = GetDlgItem(id);
  // A missing control yields empty text and 0, so the caller's old string does not survive.
  if (item == nullptr) {
    text.Empty();
    return 0;
  }
  item->GetWindowText(text);
  return text.GetLength();
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT m, WPARAM w, LPARAM l) const { return ::SendDlgItemMessage(m_hWnd, id, m, w, l); }
int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  // Without a caption the application's name is used, or an empty title when there is no
  // application object.
  CString title = caption != nullptr ? CString(caption) : (AfxGetApp() != nullptr ? CString(AfxGetApp()->m_pszAppName) : CString());
  return ::MessageBox(m_hWnd, text, title, type);
}
HDC CWnd::GetDC() { return ::GetDC(m_hWnd); }
int CWnd::ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // Data exchange runs repeatedly and in both directions; an already attached control is left
  // alone.
  if (control.m_hWnd != nullptr) return;
  HWND item = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  control.SubclassWindow(item);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND item = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  if (dx->m_bSaveAndValidate) value = InternalGetWindowText(item);
  else ::SetWindowText(item, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  if (dx->m_bSaveAndValidate) {
    BOOL ok = FALSE;
    UINT v = ::GetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, &ok, TRUE);
    // Text that is not a number leaves value unchanged. The final TRUE asks for signed conversion,
    // so "-5" comes back as an unsigned pattern that the cast turns into -5 again.
    if (ok) value = static_cast<int>(v);
  } else {
    ::SetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, static_cast<UINT>(value), TRUE);
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND item = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  // The value is the button state, not just a flag: 0 unchecked, 1 checked, 2 indeterminate for
  // three-state boxes.
  if (dx->m_bSaveAndValidate) value = static_cast<int>(::SendMessage(item, BM_GETCHECK, 0, 0));
  else ::SendMessage(item, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}
