// Button control: push and default push buttons, check boxes (automatic and
// manual, two- and three-state), radio buttons and group boxes.
//
// A check box is drawn as a ballot-box character, a blank and the text, so a
// character display shows it as such and the template's labels, sized for a
// proportional font, lose as little as possible to the fixed 6-pixel cells;
// the focused button shows its text highlighted. Not implemented:
// owner-drawn buttons, images, multi-line text.
#include "platform/controls/commctrl.h"
#include "platform/controls/control_util.h"

namespace {

using namespace controls;

struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool tracking = false;
};

enum class Kind { kPush, kCheck, kRadio, kGroup };

struct KindInfo {
  Kind kind;
  bool automatic;
  bool threeState;
  LRESULT dlgCode;
};

// Behaviour by button type (style & BS_TYPEMASK).
const KindInfo kKinds[16] = {
    {Kind::kPush, false, false, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},   // BS_PUSHBUTTON
    {Kind::kPush, false, false, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},     // BS_DEFPUSHBUTTON
    {Kind::kCheck, false, false, DLGC_BUTTON},                         // BS_CHECKBOX
    {Kind::kCheck, true, false, DLGC_BUTTON},                          // BS_AUTOCHECKBOX
    {Kind::kRadio, false, false, DLGC_BUTTON | DLGC_RADIOBUTTON},      // BS_RADIOBUTTON
    {Kind::kCheck, false, true, DLGC_BUTTON},                          // BS_3STATE
    {Kind::kCheck, true, true, DLGC_BUTTON},                           // BS_AUTO3STATE
    {Kind::kGroup, false, false, DLGC_STATIC},                         // BS_GROUPBOX
    {Kind::kPush, false, false, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},   // BS_USERBUTTON
    {Kind::kRadio, true, false, DLGC_BUTTON | DLGC_RADIOBUTTON},       // BS_AUTORADIOBUTTON
    {Kind::kPush, false, false, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
    {Kind::kPush, false, false, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},   // BS_OWNERDRAW
    {Kind::kPush, false, false, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
    {Kind::kPush, false, false, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
    {Kind::kPush, false, false, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
    {Kind::kPush, false, false, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
};

const KindInfo& InfoOf(HWND hwnd) { return kKinds[StyleOf(hwnd) & BS_TYPEMASK]; }

void UncheckGroupSiblings(HWND hwnd) {
  HWND dialog = GetParent(hwnd);
  for (HWND h = GetNextDlgGroupItem(dialog, hwnd, FALSE); h != nullptr && h != hwnd;
       h = GetNextDlgGroupItem(dialog, h, FALSE)) {
    if (InfoOf(h).kind == Kind::kRadio) SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// The state changes first, then the parent hears BN_CLICKED.
void Click(HWND hwnd) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  const KindInfo& info = InfoOf(hwnd);
  if (info.automatic && s != nullptr) {
    if (info.kind == Kind::kCheck) {
      UINT next = info.threeState ? (s->check + 1) % 3 : (s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      SendMessage(hwnd, BM_SETCHECK, next, 0);
    } else if (info.kind == Kind::kRadio) {
      SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroupSiblings(hwnd);
    }
  }
  Notify(hwnd, BN_CLICKED);
}

void Paint(HWND hwnd, ButtonState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  const KindInfo& info = InfoOf(hwnd);
  HBRUSH back = ControlColors(hwnd, dc, info.kind == Kind::kPush ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  CString text = InternalGetWindowText(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  switch (info.kind) {
    case Kind::kPush: {
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      RECT edge = r;
      DrawEdge(dc, &edge, s->pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
      // The default button's dark frame takes the place of the edge's outer
      // ring, so its frame stays one line wherever the cells fall.
      if ((StyleOf(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
      if (s->focused) {
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      }
      RECT t = r;
      if (s->pushed) OffsetRect(&t, 1, 1);
      DrawText(dc, text, text.GetLength(), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      break;
    }
    case Kind::kCheck:
    case Kind::kRadio: {
      FillRect(dc, &r, back);
      const WCHAR* mark = info.kind == Kind::kRadio ? (s->check ? u"\u25C9" : u"\u25CB")
                          : s->check == BST_CHECKED ? u"\u2612"
                          : s->check == BST_INDETERMINATE ? u"\u229F"
                                                          : u"\u2610";
      int y = (r.bottom - GDI_CHAR_HEIGHT) / 2;
      // The mark, the blank after it and the text make one line of text, so
      // a cell display keeps them together.
      const WCHAR markAndGap[3] = {mark[0], u' ', 0};
      TextOut(dc, 0, y, markAndGap, 2);
      if (s->focused) {
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      }
      RECT t{2 * GDI_CHAR_WIDTH, r.top, r.right, r.bottom};
      DrawText(dc, text, text.GetLength(), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      break;
    }
    case Kind::kGroup: {
      // A frame whose top line runs through the middle of the caption row;
      // the inside stays as the parent painted it.
      RECT frame{r.left, r.top + GDI_CHAR_HEIGHT / 2, r.right, r.bottom};
      DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
      if (!text.IsEmpty()) TextOut(dc, GDI_CHAR_WIDTH, 0, text, text.GetLength());
      break;
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (ManageState(hwnd, message, s)) return 0;
  if (s == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  const KindInfo& info = InfoOf(hwnd);
  switch (message) {
    case WM_GETDLGCODE:
      return info.dlgCode;
    case BM_GETCHECK:
      return info.kind == Kind::kCheck || info.kind == Kind::kRadio ? s->check : 0;
    case BM_SETCHECK: {
      UINT next = static_cast<UINT>(wParam) & 3;
      if (next == BST_INDETERMINATE && !info.threeState) next = BST_CHECKED;
      if (info.kind != Kind::kCheck && info.kind != Kind::kRadio) return 0;
      if (next != s->check) {
        s->check = next;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case BM_GETSTATE:
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s->pushed = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = StyleOf(hwnd);
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) Click(hwnd);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && info.kind != Kind::kGroup) {
        s->pushed = true;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && s->pushed) {
        s->pushed = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        Click(hwnd);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case WM_LBUTTONDOWN:
      if (info.kind == Kind::kGroup) return 0;
      SetFocus(hwnd);
      s->pushed = true;
      s->tracking = true;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      if (!s->tracking) return 0;
      s->tracking = false;
      ReleaseCapture();
      bool was = s->pushed;
      s->pushed = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      RECT r;
      GetClientRect(hwnd, &r);
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (was && PtInRect(&r, p)) Click(hwnd);
      return 0;
    }
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      s->pushed = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
  }
  return CommonControlMessage(hwnd, message, wParam, lParam, s, Paint);
}

}  // namespace

void RegisterButtonClass() {
  RegisterControlClass(WC_BUTTON, ButtonProc);
}
