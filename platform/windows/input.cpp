// Input from a display: keys, characters and clicks become messages in the
// queue of the thread that owns the target window. Keyboard messages are
// addressed when the thread takes them out (to its focus window at that
// moment), as the focus may change between the event and its retrieval.
#include "platform/base/systime.h"
#include "platform/windows/display_link.h"
#include "platform/windows/queue.h"
#include "platform/windows/wm_internal.h"

using namespace wm;

namespace {

constexpr LONG kAddressAtRetrieval = -0x7FFF;

DWORD PostKeyboard(UINT message, WPARAM wParam) {
  HWND fg = GetForegroundWindow();
  WndPtr w = Get(fg, false);
  if (w == nullptr) return 0;
  MSG m{fg, message, wParam, 1, GetTickCount(), {kAddressAtRetrieval, 0}};
  return queue::Post(w->thread, m) ? w->thread : 0;
}

}  // namespace

// Called by retrieval for keyboard messages still to be addressed.
void wm_internal_AddressInput(const queue::QueuePtr& q, MSG* m) {
  if (m->pt.x != kAddressAtRetrieval) return;
  m->pt = POINT{0, 0};
  if (q->focus != nullptr) m->hwnd = q->focus;
  else if (q->active != nullptr) m->hwnd = q->active;
}

namespace display_link {

DWORD RouteKey(UINT vk, bool down) { return PostKeyboard(down ? WM_KEYDOWN : WM_KEYUP, vk); }

DWORD RouteChar(WCHAR ch) { return PostKeyboard(WM_CHAR, ch); }

DWORD RouteClose() {
  HWND fg = GetForegroundWindow();
  WndPtr w = Get(fg, false);
  if (w == nullptr) return 0;
  return PostMessage(fg, WM_SYSCOMMAND, SC_CLOSE, 0) ? w->thread : 0;
}

DWORD RouteMouse(POINT screen, bool down) {
  HWND hit = WindowFromPoint(screen);
  WndPtr w = Get(hit, false);
  // A press beside every window, or on one that a modal dialog has
  // disabled, is refused with the bell; the modal dialog stays as it is.
  if (w == nullptr) {
    if (down) RingBell();
    return 0;
  }
  WndPtr top = TopOf(w);
  if (!IsWindowEnabled(top->handle)) {
    if (down) RingBell();
    return 0;
  }
  if (hit == top->handle) {
    POINT local = screen;
    ScreenToClient(hit, &local);
    RECT client;
    GetClientRect(hit, &client);
    if (!PtInRect(&client, local)) {
      // Non-client area: only the close box at the caption's right end acts.
      RECT in = FrameInsets(*top);
      RECT topRect;
      GetWindowRect(top->handle, &topRect);
      RECT box{topRect.right - in.right - GDI_CHAR_WIDTH, topRect.top, topRect.right - in.right, topRect.top + in.top};
      if (!down && (top->style & WS_SYSMENU) && PtInRect(&box, screen))
        return PostMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0) ? top->thread : 0;
      if (down && GetForegroundWindow() != top->handle) PostMessage(top->handle, queue::kActivateRequest, 0, 0);
      return top->thread;
    }
  }
  if (!IsWindowEnabled(hit)) return 0;
  if (down && GetForegroundWindow() != top->handle) PostMessage(top->handle, queue::kActivateRequest, 0, 0);
  POINT local = screen;
  ScreenToClient(hit, &local);
  PostMessage(hit, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, MAKELPARAM(local.x, local.y));
  return w->thread;
}

}  // namespace display_link
