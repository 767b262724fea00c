// Static control: left, centred or right-aligned text, and icons. A text
// with the vertical scroll style (a message too long for the screen) takes
// the focus and scrolls by lines with the arrow and page keys.
#include <algorithm>

#include "platform/controls/commctrl.h"
#include "platform/controls/control_util.h"

namespace {

using namespace controls;

struct StaticState {
  HICON icon = nullptr;
  int firstLine = 0;  // of a scrolling text
};

bool Scrolls(HWND hwnd) { return (StyleOf(hwnd) & WS_VSCROLL) != 0; }

// Lines of the text as drawn at the control's width, and how many show.
void CountLines(HWND hwnd, int* lines, int* visible) {
  RECT r;
  GetClientRect(hwnd, &r);
  CString text = InternalGetWindowText(hwnd);
  HDC dc = GetDC(hwnd);
  RECT calc{0, 0, r.right, 0};
  DrawText(dc, text, text.GetLength(), &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ReleaseDC(hwnd, dc);
  *lines = calc.bottom / GDI_CHAR_HEIGHT;
  *visible = std::max(1, static_cast<int>(r.bottom / GDI_CHAR_HEIGHT));
}

void ScrollTo(HWND hwnd, StaticState* s, int line) {
  int lines, visible;
  CountLines(hwnd, &lines, &visible);
  line = std::clamp(line, 0, std::max(0, lines - visible));
  if (line == s->firstLine) return;
  s->firstLine = line;
  InvalidateRect(hwnd, nullptr, TRUE);
}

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
    // Scrolled lines are drawn above the control, where nothing shows; the
    // last line that shows ends in "…" while more follow.
    RECT t = r;
    t.top -= s->firstLine * GDI_CHAR_HEIGHT;
    DrawText(dc, text, text.GetLength(), &t, format);
  }
  EndPaint(hwnd, &ps);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  StaticState* s = StateOf<StaticState>(hwnd);
  if (ManageState(hwnd, message, s)) return 0;
  if (s == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE:
      return Scrolls(hwnd) ? DLGC_WANTARROWS : DLGC_STATIC;
    case WM_KEYDOWN: {
      if (!Scrolls(hwnd)) break;
      int lines, visible;
      CountLines(hwnd, &lines, &visible);
      switch (wParam) {
        case VK_UP: ScrollTo(hwnd, s, s->firstLine - 1); return 0;
        case VK_DOWN: ScrollTo(hwnd, s, s->firstLine + 1); return 0;
        case VK_PRIOR: ScrollTo(hwnd, s, s->firstLine - visible); return 0;
        case VK_NEXT: ScrollTo(hwnd, s, s->firstLine + visible); return 0;
        case VK_HOME: ScrollTo(hwnd, s, 0); return 0;
        case VK_END: ScrollTo(hwnd, s, lines); return 0;
      }
      break;
    }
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
