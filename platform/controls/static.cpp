// Static control: left, centred or right-aligned text, and icons.
#include "platform/controls/commctrl.h"
#include "platform/controls/control_util.h"

namespace {

using namespace controls;

struct StaticState {
  HICON icon = nullptr;
};

void Paint(HWND hwnd, StaticState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH back = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &r, back);
  DWORD style = StyleOf(hwnd);
  DWORD type = style & SS_TYPEMASK;
  if (type == SS_ICON) {
    if (s->icon != nullptr) DrawIconEx(dc, 0, 0, s->icon, r.right, r.bottom, 0, nullptr, 0);
  } else if (type == SS_BLACKRECT) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  } else {
    CString text = InternalGetWindowText(hwnd);
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = (type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT) | DT_END_ELLIPSIS;
    if (type != SS_LEFTNOWORDWRAP) format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    DrawText(dc, text, text.GetLength(), &r, format);
  }
  EndPaint(hwnd, &ps);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  StaticState* s = StateOf<StaticState>(hwnd);
  if (ManageState(hwnd, message, s)) return 0;
  if (s == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETICON: {
      HICON old = s->icon;
      s->icon = reinterpret_cast<HICON>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(s->icon);
    case WM_SETTEXT:
      DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
  }
  return CommonControlMessage(hwnd, message, wParam, lParam, s, Paint);
}

}  // namespace

void RegisterStaticClass() {
  RegisterControlClass(WC_STATIC, StaticProc);
}
