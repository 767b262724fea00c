// The window system's side of the display: what a display server reads to
// compose the screen and the entry points through which it feeds input.
// Only platform/display uses this header.
#pragma once

#include <vector>

#include "platform/gdi/surface.h"
#include "platform/windows/winuser.h"

namespace display_link {

// Called (from any thread, no window-system lock held) whenever something on
// screen may have changed: a window was created, destroyed, moved, shown,
// hidden, painted, or its text, state or the focus changed.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void WindowsChanged() = 0;
  // A window asked for a sound (MessageBeep: a refused key ...), which a
  // display gives as the terminal's bell or a flash.
  virtual void Bell() {}
};
void SetListener(Listener* listener);
void SetScreenSize(SIZE size);

struct TopLevelView {
  HWND hwnd;
  RECT rect;  // screen
  gdi::SurfacePtr surface;  // null until the window is first drawn
  bool active;
};
// Visible top-level windows, bottom-most first (the order to paint them in).
std::vector<TopLevelView> SnapshotTopLevel();

// Increases with every change; WaitForChange returns when it moved past
// `seen` or after `timeoutMs`.
uint64_t ChangeCount();
bool WaitForChange(uint64_t seen, int timeoutMs);

// ---- input ----
// Keyboard input goes to the thread of the foreground window, addressed to
// that thread's focus window (its active window when nothing has the focus).
// Returns the thread that received the event, 0 when there was none.
DWORD RouteKey(UINT virtualKey, bool down);
DWORD RouteChar(WCHAR ch);
// A mouse button at a screen point: the top-most visible window there gets
// WM_LBUTTONDOWN/UP in client coordinates; a click on a top-level window that
// is not active activates it first; disabled windows take nothing.
DWORD RouteMouse(POINT screen, bool down);
// The close command of the foreground window (WM_SYSCOMMAND SC_CLOSE).
DWORD RouteClose();
// Waits until `thread` has retrieved everything posted to it before this
// call (input included), at most `timeoutMs`. False on time-out or when the
// thread has no queue.
bool WaitUntilProcessed(DWORD thread, int timeoutMs);

}  // namespace display_link

namespace display_link {
// The focus window of `thread` as last set there (null when none), readable
// from any thread.
HWND FocusOfThread(DWORD thread);
}  // namespace display_link
