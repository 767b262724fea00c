// Dialogs from templates, the dialog procedure's default handling, the modal
// loop and the dialog manager's keyboard interface.
#include <algorithm>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/windows/queue.h"
#include "platform/windows/wm_internal.h"

// Builds dialogs from templates and runs them until they end. Creation makes a hidden window and
// its controls, then sends WM_INITDIALOG, and DefDlgProc offers each message to the dialog's own
// procedure before applying defaults. A modal dialog adds a message loop that passes messages
// through IsDialogMessage, where Tab, Enter, Escape and the arrows become focus moves or
// WM_COMMAND. EndDialog just sets a flag and a result in the window record; the loop sees them and
// its caller destroys the window. The record also keeps the last focused control, so that
// activation can restore it.
bool wm_internal_ResumeFocusChange();

namespace {

const WCHAR kDialogClass[] = u"#32770";

// Integer division drops the fraction: 5 units give 5 * 6 / 4 = 7 pixels.
int DluX(int x) { return x * DLU_CHAR_WIDTH / 4; }
int DluY(int y) { return y * DLU_CHAR_HEIGHT / 8; }

void EnsureDialogClass() {
  // Registration runs once per process, even when several threads create their first dialog
  // together.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefDlgProc;
    // Reserves the extra window bytes that hold DWLP_DLGPROC and DWLP_MSGRESULT.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
  });
}

bool IsTabCandidate(HWND h) {
  LONG style = GetWindowLong(h, GWL_STYLE);
  return (style & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h);
}

// Returns a copy of the direct children, taken under the lock. Callers can then send messages
// without holding it, and a handler that creates or destroys controls does not disturb their loop.
// A handle in the copy may be stale by the time it is used.
std::vector<HWND> Controls(HWND dialog) {
  wm::Guard g(wm::Lock());
  wm::WndPtr d = wm::Get(dialog);
  return d != nullptr ? d->children : std::vector<HWND>{};
}

// Climbs from the window itself through its parents to the nearest dialog. The walk ends at the
// first window that is not a child, so an owner is not searched.
HWND DialogOf(HWND control) {
  wm::Guard g(wm::Lock());
  for (wm::WndPtr w = wm::Get(control); w != nullptr; w = w->child() ? wm::Get(w->parent) : nullptr)
    if (w->isDialog) return w->handle;
  return nullptr;
}

// Focus to a control as the dialog manager gives it: an edit selects all.
void DialogSetFocus(HWND control) {
  if (control == nullptr) return;
  // The selection is set before the focus moves, so a WM_SETFOCUS handler already finds the text
  // selected.
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

HWND DefaultButton(HWND dialog) {
  for (HWND c : Controls(dialog))
    if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return c;
  return nullptr;
}

void RestoreFocus(HWND dialog) {
  HWND focus = GetFocus();
  // A control that already has the focus keeps it, for instance one chosen by code that ran during
  // activation.
  if (focus != nullptr && IsChild(dialog, focus)) return;
  HWND saved;
  {
    wm::Guard g(wm::Lock());
    wm::WndPtr d = wm::Get(dialog);
    saved = d != nullptr ? d->dialogFocus : nullptr;
  }
  // The saved control may have been destroyed, moved elsewhere, disabled or hidden since it was
  // noted, so it is checked again before use.
  if (saved != nullptr && IsWindow(saved) && IsChild(dialog, saved) && IsWindowEnabled(saved) && IsWindowVisible(saved)) {
    SetFocus(saved);
    return;
  }
  // The first tab stop is the fallback for a dialog that has no saved control yet.
  if (saved == nullptr) DialogSetFocus(GetNextDlgTabItem(dialog, nullptr, FALSE));
}

}  // namespace

namespace wm {

void NoteDialogFocus(HWND control) {
  // The search starts at the parent, so a dialog nested as a control is noted in the dialog around
  // it and not in itself. SetFocus calls this on a focus change, which keeps dialogFocus current
  // for RestoreFocus.
  HWND parent = GetParent(control);
  HWND dialog = parent != nullptr ? DialogOf(parent) : nullptr;
  if (dialog == nullptr) return;
  Guard g(Lock());
  if (WndPtr d = Get(dialog)) d->dialogFocus = control;
}

}  // namespace wm

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* t, HWND parent, DLGPROC proc,
                               LPARAM param) {
  if (t == nullptr) return nullptr;
  EnsureDialogClass();
  // The window starts hidden whatever the template says, so controls are added and WM_INITDIALOG
  // runs before anything shows. The template's own WS_VISIBLE is looked at again at the end.
  DWORD style = t->style & ~WS_VISIBLE;
  bool child = (style & WS_CHILD) != 0;
  int cw = DluX(t->cx), ch = DluY(t->cy);
  // Size of the whole window for a client area of cw x ch.
  wm::Wnd probe;
  // A template gives the client size. This temporary record carries just the styles FrameInsets
  // needs to tell how much the frame adds on each side.
  probe.style = style;
  probe.exStyle = t->exStyle;
  RECT in = wm::FrameInsets(probe);
  int w = cw + in.left + in.right, h = ch + in.top + in.bottom;
  int x, y;
  // A position of 0,0 in a dialog that is not a child counts as unset and is centred like
  // DS_CENTER. The lower bound of 0 keeps the top left corner on screen when the dialog is larger
  // than the screen.
  if (!child && ((t->style & DS_CENTER) || (t->x == 0 && t->y == 0))) {
    x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
  } else {
    POINT p{DluX(t->x), DluY(t->y)};
    // An owned dialog's position is relative to its owner's client area, while a child's is
    // already in parent coordinates and DS_ABSALIGN means screen coordinates.
    if (!child && parent != nullptr && !(t->style & DS_ABSALIGN)) ClientToScreen(parent, &p);
    x = p.x;
    y = p.y;
  }
  HWND dialog = CreateWindowEx(t->exStyle, kDialogClass, t->caption.c_str(), style, x, y, w, h, parent, nullptr,
                               instance, nullptr);
  if (dialog == nullptr) return nullptr;
  {
    wm::Guard g(wm::Lock());
    wm::Get(dialog)->isDialog = true;
  }
  // The procedure is stored after the window exists, so messages sent during CreateWindowEx reach
  // DefDlgProc with no procedure and get default handling.
  SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  for (const auto& item : t->items) {
    HWND c = CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                            item.style | WS_CHILD, DluX(item.x), DluY(item.y), DluX(item.cx), DluY(item.cy), dialog,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance, nullptr);
    // A control that could not be created is skipped and the rest of the dialog is still built.
    if (c != nullptr && item.textResourceId != 0)
      SendMessage(c, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(instance, MAKEINTRESOURCE(item.textResourceId))), 0);
  }
  // Runs before WM_INITDIALOG, so it measures the template's texts and not those the dialog
  // procedure sets later.
  wm::FitLabelsToRoom(dialog);
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // A nonzero answer asks for the default focus; zero means the procedure chose for itself. The
  // tab stop is looked up again afterwards because the handler may have enabled, disabled or
  // hidden controls.
  if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) != 0 && IsWindow(dialog)) {
    // The dialog manager's default focus: the first tab stop.
    HWND focus = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (GetActiveWindow() == dialog) DialogSetFocus(focus);
    else if (focus != nullptr) {
      if (SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(focus, EM_SETSEL, 0, -1);
      // Calling SetFocus here would activate the dialog, so an inactive one has its control
      // recorded instead. RestoreFocus uses it on activation.
      wm::NoteDialogFocus(focus);
    }
  }
  // The WM_INITDIALOG handler may have destroyed the dialog.
  if (!IsWindow(dialog)) return nullptr;
  if (t->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  // Templates are found by number; a name given as a string yields no dialog.
  if (!IS_INTRESOURCE(name)) return nullptr;
  return CreateDialogIndirectParam(instance, FindDialogTemplate(static_cast<UINT>(reinterpret_cast<uintptr_t>(name))),
                                   parent, proc, param);
}

INT_PTR RunModalDialogLoop(HWND dialog, HWND owner) {
  bool disabledOwner = false;
  // An owner that was already disabled is left alone, so a nested dialog does not re-enable a
  // window that an outer one disabled.
  if (owner != nullptr && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabledOwner = true;
  }
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  MSG msg;
  bool quit = false;
  int quitCode = 0;
  // The test comes before the first GetMessage, so a dialog ended during WM_INITDIALOG does not
  // wait for a message.
  while (IsWindow(dialog) && !IsDialogEnded(dialog)) {
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // IDCANCEL stands when the window was destroyed without leaving a record to read.
  INT_PTR result = IDCANCEL;
  {
    wm::Guard g(wm::Lock());
    if (wm::WndPtr d = wm::Get(dialog)) result = d->dialogResult;
  }
  // A focus change that this dialog interrupted completes first, so the
  // owner's re-activation finds the focus already in place.
  wm_internal_ResumeFocusChange();
  // The owner must be enabled before the dialog is hidden. Hiding picks the next active window,
  // and a disabled owner would be passed over in favour of another.
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  // This loop consumed the quit message, so it is posted again for the loop outside.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

BOOL IsDialogEnded(HWND dialog) {
  wm::Guard g(wm::Lock());
  wm::WndPtr d = wm::Get(dialog);
  // A missing window counts as ended, which stops the loop for a dialog destroyed directly.
  return d == nullptr || d->dialogEnded ? TRUE : FALSE;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM param) {
  if (t == nullptr) return -1;
  DialogTemplate hidden = *t;
  // Works on a copy so the caller's template keeps its style; showing is left to the modal loop,
  // after the owner is disabled.
  hidden.style &= ~WS_VISIBLE;
  // A control may be passed as parent, but the whole top-level window around it has to be
  // disabled.
  HWND owner = parent != nullptr ? GetAncestorTopLevel(parent) : nullptr;
  HWND dialog = CreateDialogIndirectParam(instance, &hidden, owner, proc, param);
  if (dialog == nullptr) return -1;
  INT_PTR result = RunModalDialogLoop(dialog, owner);
  // The modal loop leaves the window hidden, and it is destroyed here after the result was read.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  if (!IS_INTRESOURCE(name)) return -1;
  return DialogBoxIndirectParam(instance, FindDialogTemplate(static_cast<UINT>(reinterpret_cast<uintptr_t>(name))),
                                parent, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DWORD thread;
  {
    wm::Guard g(wm::Lock());
    wm::WndPtr d = wm::Get(dialog);
    if (d == nullptr || !d->isDialog) return FALSE;
    d->dialogEnded = true;
    d->dialogResult = result;
    // The dialog's own thread is noted, because EndDialog may be called from another one and the
    // wake-up must reach the thread that runs the loop.
    thread = d->thread;
  }
  // Wakes the modal loop so it sees the end.
  PostThreadMessage(thread, WM_NULL, 0, 0);
  return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
  // Cleared before each call, so a procedure that returns TRUE without setting a result gives 0
  // and not the value left by an earlier message.
  SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
  INT_PTR handled = proc != nullptr ? proc(dialog, message, wParam, lParam) : FALSE;
  if (handled) {
    switch (message) {
      case WM_INITDIALOG:
      case WM_QUERYDRAGICON:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSTATIC:
        // For these messages the procedure's return value is itself the answer, such as a brush,
        // so DWLP_MSGRESULT is not consulted.
        return handled;
    }
    return GetWindowLongPtr(dialog, DWLP_MSGRESULT);
  }
  // The procedure may have destroyed the dialog and still returned FALSE.
  if (!IsWindow(dialog)) return 0;
  switch (message) {
    case WM_INITDIALOG:
      return 0;
    case WM_SETFOCUS:
      // Only when no control of the dialog has the focus already.
      RestoreFocus(dialog);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) RestoreFocus(dialog);
      return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // Closing acts as Cancel: a disabled Cancel button blocks it, while a dialog without one
      // still gets the command. The dialog procedure decides whether to end.
      if (cancel == nullptr || IsWindowEnabled(cancel))
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // With lParam set, wParam is the control to focus; otherwise wParam is a direction, nonzero
      // for the previous tab stop.
      HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      DialogSetFocus(target);
      return 0;
    }
    case DM_GETDEFID: {
      HWND b = DefaultButton(dialog);
      // The id is in the low word and DC_HASDEFID in the high word, so a caller can tell a default
      // button from the plain 0 for none.
      return b != nullptr ? MAKELONG(GetDlgCtrlID(b), DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      // Visits all push buttons, not just the new default, so the old one loses its default style
      // in the same pass.
      for (HWND c : Controls(dialog)) {
        LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
          SendMessage(c, BM_SETSTYLE, GetDlgCtrlID(c) == static_cast<int>(wParam) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
      }
      return TRUE;
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(dialog, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
  }
  return DefWindowProc(dialog, message, wParam, lParam);
}

namespace {

// The arrow keys: the focus goes to the next (or previous) control of the
// focused control's group that can show it; labels and group boxes are
// passed over. An automatic radio button that gets it this way is chosen.
void MoveInGroup(HWND dialog, bool previous) {
  HWND focus = GetFocus();
  HWND next = GetNextDlgGroupItem(dialog, focus, previous);
  const HWND firstSeen = next;
  while (next != nullptr && next != focus && (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) {
    next = GetNextDlgGroupItem(dialog, next, previous);
    if (next == firstSeen) return;  // only labels besides the focus
  }
  if (next == nullptr || next == focus) return;
  DialogSetFocus(next);
  // The low style bits mean different things in other control classes, so the dialog code must
  // confirm a radio button. One already checked is not clicked again, which avoids a needless
  // notification.
  if ((GetWindowLong(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
      (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) && SendMessage(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
    SendMessage(next, BM_CLICK, 0, 0);
}

void ClickButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // A disabled button swallows the key. A missing one does not: the command goes out with a null
  // handle, so Escape works in a dialog without a Cancel button.
  if (button != nullptr && !IsWindowEnabled(button)) return;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

}  // namespace

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (msg == nullptr || dialog == nullptr) return FALSE;
  // FALSE tells the caller to translate and dispatch the message itself. After TRUE it must not,
  // since the message was handled or dispatched here.
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) {
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
  }
  // The control with the key is asked first and is given the message, so its answer can depend on
  // the very key pressed.
  LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
  if (code & DLGC_WANTMESSAGE) {
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_TAB:
        // Leaving the switch sends the key on to the control through the dispatch at the end.
        if (code & DLGC_WANTTAB) break;
        DialogSetFocus(GetNextDlgTabItem(dialog, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0));
        return TRUE;
      case VK_RETURN: {
        HWND focus = GetFocus();
        LRESULT fcode = focus != nullptr ? SendMessage(focus, WM_GETDLGCODE, 0, 0) : 0;
        // A focused push button is the one Enter presses; else the default one.
        int id = (fcode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? GetDlgCtrlID(focus) : 0;
        if (id == 0) {
          LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
          // Without a default button Enter sends IDOK, whether or not such a button exists.
          id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        }
        ClickButton(dialog, id);
        return TRUE;
      }
      case VK_ESCAPE:
        ClickButton(dialog, IDCANCEL);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (code & DLGC_WANTARROWS) break;
        MoveInGroup(dialog, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        return TRUE;
    }
  } else {
    // The characters of the keys handled above are swallowed.
    WCHAR ch = static_cast<WCHAR>(msg->wParam);
    // TranslateMessage can produce a WM_CHAR for a key the dialog handled, and the control would
    // then react to it. Controls that ask for characters still receive it.
    if ((ch == u'\t' && !(code & DLGC_WANTTAB)) || ch == u'\r' || ch == 0x1B) {
      if (!(code & DLGC_WANTCHARS)) return TRUE;
    }
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

BOOL MapDialogRect(HWND, RECT* r) {
  // The dialog is not consulted, since the units are fixed: a right edge of 100 becomes 150 and a
  // bottom edge of 50 becomes 81.
  if (r == nullptr) return FALSE;
  *r = RECT{DluX(r->left), DluY(r->top), DluX(r->right), DluY(r->bottom)};
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(DLU_CHAR_WIDTH, DLU_CHAR_HEIGHT); }

HWND GetDlgItem(HWND dialog, int id) {
  // Looks at direct children in list order, so with duplicate ids the first one wins.
  for (HWND c : Controls(dialog))
    if (GetDlgCtrlID(c) == id) return c;
  return nullptr;
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int count) {
  HWND c = GetDlgItem(dialog, id);
  if (c == nullptr) {
    // The buffer is emptied for a missing control, so callers can read it without checking first.
    // GetDlgItemInt relies on this.
    if (buffer != nullptr && count > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowText(c, buffer, count));
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c != nullptr ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  WCHAR buffer[32];
  GetDlgItemText(dialog, id, buffer, 32);
  std::u16string s(buffer);
  bool ok = !s.empty();
  size_t i = 0;
  bool negative = false;
  if (isSigned && !s.empty() && s[0] == u'-') {
    negative = true;
    i = 1;
    // A minus sign alone is not a number.
    ok = s.size() > 1;
  }
  long long v = 0;
  for (; ok && i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') ok = false;
    else v = v * 10 + (s[i] - u'0');
    // Checked after every digit, so v stays far below the limit of long long however long the text
    // is.
    if (v > 0xFFFFFFFFLL) ok = false;
  }
  if (translated != nullptr) *translated = ok ? TRUE : FALSE;
  if (!ok) return 0;
  // A negative value comes back as its unsigned bit pattern: "-5" gives 4294967291, which a cast
  // to int turns into -5 again.
  return static_cast<UINT>(negative ? -v : v);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits print differently: 0xFFFFFFFF is "-1" when signed and "4294967295" otherwise.
  std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemText(dialog, id, Utf8ToWide(s).c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (c == nullptr) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c != nullptr ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c != nullptr ? SendMessage(c, message, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> list = Controls(dialog);
  if (list.empty()) return nullptr;
  if (previous) std::reverse(list.begin(), list.end());
  auto start = std::find(list.begin(), list.end(), control);
  size_t n = list.size();
  // A null or unknown control starts from the last index, so the first step wraps to index 0: the
  // first control going forward, or the last one once the list is reversed.
  size_t from = start == list.end() ? n - 1 : static_cast<size_t>(start - list.begin());
  // Runs to n inclusive so the starting control is tried last. A lone tab stop therefore returns
  // itself, and null means there is none.
  for (size_t step = 1; step <= n; ++step) {
    HWND h = list[(from + step) % n];
    if (IsTabCandidate(h)) return h;
  }
  return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> list = Controls(dialog);
  auto pos = std::find(list.begin(), list.end(), control);
  if (pos == list.end()) return nullptr;
  // The group: from the WS_GROUP control at or before `control` to the next one.
  size_t i = static_cast<size_t>(pos - list.begin());
  size_t first = i;
  while (first > 0 && !(GetWindowLong(list[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = i + 1;
  while (last < list.size() && !(GetWindowLong(list[last], GWL_STYLE) & WS_GROUP)) ++last;
  // With WS_GROUP on controls 0 and 3 of five, control 1 gives the group 0 to 2. Without any
  // WS_GROUP the whole dialog is one group.
  std::vector<HWND> group(list.begin() + first, list.begin() + last);
  if (previous) std::reverse(group.begin(), group.end());
  auto at = std::find(group.begin(), group.end(), control);
  size_t n = group.size();
  // Wraps within the group and stops short of the starting control, which is returned below when
  // no other is visible and enabled.
  for (size_t step = 1; step < n; ++step) {
    HWND h = group[(static_cast<size_t>(at - group.begin()) + step) % n];
    if (IsWindowVisible(h) && IsWindowEnabled(h)) return h;
  }
  return control;
}
