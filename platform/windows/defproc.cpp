// Default window processing.
#include <algorithm>

#include "platform/windows/queue.h"
#include "platform/windows/wm_internal.h"

using namespace wm;

// Gives messages their default effect when a window procedure passes them on. Closing runs as a
// chain: F4 in WM_SYSKEYDOWN sends SC_CLOSE to the top-level window, which becomes WM_CLOSE and
// then DestroyWindow, so a window procedure can step in at either message. A message without a
// case returns 0, as does a call through a null procedure.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT:
      InternalSetWindowText(hwnd, reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      CString text = InternalGetWindowText(hwnd);
      // wParam counts the terminator too: with wParam 5 and the text "Status", n is 4, the buffer
      // gets "Stat" and a null, and 4 is returned.
      int n = std::min<int>(text.GetLength(), static_cast<int>(wParam) - 1);
      std::copy_n(text.GetString(), n, buffer);
      buffer[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return InternalGetWindowText(hwnd).GetLength();
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      WndPtr w = Get(hwnd);
      if (w == nullptr || w->cls->background == nullptr) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      // The offset of 1 keeps colour index 0 distinct from a null brush, which means no erasing.
      HBRUSH brush = w->cls->background;
      // A class background of (COLOR_x + 1) names a system colour.
      if (reinterpret_cast<uintptr_t>(brush) <= COLOR_INFOBK + 1)
        brush = GetSysColorBrush(static_cast<int>(reinterpret_cast<uintptr_t>(brush)) - 1);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before the compare, so 0xF063 still matches SC_CLOSE
      // (0xF060).
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4) {
        HWND top = GetAncestorTopLevel(hwnd);
        SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        HWND focus = GetFocus();
        // Focus already on this window or inside it stays put, so activation does not pull it from
        // a child.
        if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
      }
      return 0;
    case WM_SETICON: {
      Guard g(Lock());
      WndPtr w = Get(hwnd);
      if (w == nullptr) return 0;
      HICON old = w->icons[wParam == ICON_BIG ? 1 : 0];
      // Any wParam other than ICON_BIG uses slot 0. The old handle goes back to the caller and is
      // not destroyed here.
      w->icons[wParam == ICON_BIG ? 1 : 0] = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Guard g(Lock());
      WndPtr w = Get(hwnd);
      return w != nullptr ? reinterpret_cast<LRESULT>(w->icons[wParam == ICON_BIG ? 1 : 0]) : 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      bool edit = message == WM_CTLCOLOREDIT;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      // The text background and the returned brush use the same colour, so text cells blend into
      // the control.
      SetBkColor(dc, GetSysColor(edit ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(edit ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  return 0;
}
