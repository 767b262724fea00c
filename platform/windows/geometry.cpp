// Showing, enabling, positions, sizes and z-order of windows; system metrics;
// the display side's view of the top-level windows.
#include <algorithm>
#include <atomic>
#include <condition_variable>

#include "platform/base/thread.h"
#include "platform/base/winerror.h"
#include "platform/windows/display_link.h"
#include "platform/windows/queue.h"
#include "platform/windows/wm_internal.h"

namespace wm {
namespace {

// Changes the visibility, place, size and order of windows, finds the window under a point and
// reports changes to a display. Showing, moving and raising go through SetWindowPos, which edits
// the window under the window lock, releases it, then sends messages, invalidates and calls
// NotifyChanged. That raises a counter, wakes waiters and tells the listener. A display can read
// ChangeCount, draw from SnapshotTopLevel and wait in WaitForChange with the number it read. A
// separate mutex guards counter, listener and screen size.
struct ScreenState {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t count = 0;
  display_link::Listener* listener = nullptr;
  SIZE size{640, 480};
};
// Made on first use and never deleted, so a thread still running during exit can go on locking it.
ScreenState& Screen() {
  static ScreenState* s = new ScreenState;
  return *s;
}

}  // namespace

void NotifyChanged() {
  display_link::Listener* listener;
  {
    std::lock_guard<std::mutex> lock(Screen().mutex);
    ++Screen().count;
    // Copied out and called after the lock is released: the mutex is not recursive, so a listener
    // that asked for ScreenSize from inside the call would otherwise block itself.
    listener = Screen().listener;
  }
  Screen().changed.notify_all();
  if (listener != nullptr) listener->WindowsChanged();
}

void RingBell() {
  display_link::Listener* listener;
  {
    std::lock_guard<std::mutex> lock(Screen().mutex);
    listener = Screen().listener;
  }
  if (listener != nullptr) listener->Bell();
}

SIZE ScreenSize() {
  std::lock_guard<std::mutex> lock(Screen().mutex);
  return Screen().size;
}

}  // namespace wm

using namespace wm;

namespace display_link {

// Does not take ownership; null switches the calls off. A notification that has already copied the
// old pointer may still use it after this returns, so the old listener has to outlive that call.
void SetListener(Listener* listener) {
  std::lock_guard<std::mutex> lock(Screen().mutex);
  Screen().listener = listener;
}

void SetScreenSize(SIZE size) {
  {
    std::lock_guard<std::mutex> lock(Screen().mutex);
    Screen().size = size;
  }
  NotifyChanged();
}

// Walks the z-order from the back, so drawing the result in order leaves the front window on top.
// Hidden windows are left out.
std::vector<TopLevelView> SnapshotTopLevel() {
  Guard g(Lock());
  std::vector<TopLevelView> out;
  HWND foreground = GetForegroundWindow();
  for (auto it = TopLevel().rbegin(); it != TopLevel().rend(); ++it) {
    WndPtr w = Get(*it, false);
    if (w == nullptr || !w->visibleFlag()) continue;
    out.push_back(TopLevelView{w->handle, w->rect, w->surface, w->handle == foreground});
  }
  return out;
}

uint64_t ChangeCount() {
  std::lock_guard<std::mutex> lock(Screen().mutex);
  return Screen().count;
}

// Returns false on time-out. Read the counter before taking a snapshot: a change made while
// drawing then ends the next wait at once instead of being missed.
bool WaitForChange(uint64_t seen, int timeoutMs) {
  std::unique_lock<std::mutex> lock(Screen().mutex);
  return Screen().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return Screen().count != seen; });
}

}  // namespace display_link

BOOL IsWindowVisible(HWND hwnd) {
  WndPtr w = Get(hwnd);
  return w != nullptr && ReallyVisible(*w) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  WndPtr w = Get(hwnd);
  return w != nullptr && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WndPtr w = Get(hwnd, false);
  if (w == nullptr) return FALSE;
  BOOL wasDisabled;
  {
    Guard g(Lock());
    wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
  }
  // Already in the wanted state, so no message and no repaint: enabling an enabled window compares
  // 0 with 0.
  if (wasDisabled == !enable) return wasDisabled;
  // A window that gets disabled while it (or a child) has the focus leaves the
  // focus with no window.
  if (!enable) OnWindowDisabledOrHidden(hwnd);
  // Sent with the lock released, since the window may belong to another thread, whose procedure
  // could need that lock while this one waits.
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  Invalidate(hwnd, true);
  NotifyChanged();
  return wasDisabled;
}

BOOL ShowWindow(HWND hwnd, int command) {
  WndPtr w = Get(hwnd, false);
  if (w == nullptr) return FALSE;
  bool wasVisible = w->visibleFlag();
  bool show = command != SW_HIDE;
  // Visibility stays as it is, but a visible top-level window is still activated, unless the
  // command is one of the two that must not activate.
  if (show == wasVisible) {
    if (show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && !w->child()) ActivateForShow(hwnd);
    return wasVisible ? TRUE : FALSE;
  }
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  if (command == SW_SHOWNA || command == SW_SHOWNOACTIVATE) flags |= SWP_NOACTIVATE;
  SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
  return wasVisible ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  WndPtr w = Get(hwnd);
  if (w == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = ScreenRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WndPtr w = Get(hwnd);
  if (w == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Guard g(Lock());
  // Client coordinates start at 0,0, so right and bottom are the size. A window 200 wide with
  // insets of 3 on each side gives 194; one narrower than its insets gives 0.
  RECT in = FrameInsets(*w);
  *rect = RECT{0, 0, std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right),
               std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  WndPtr w = Get(hwnd);
  if (w == nullptr || p == nullptr) return FALSE;
  POINT o = ClientOriginScreen(*w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  WndPtr w = Get(hwnd);
  if (w == nullptr || p == nullptr) return FALSE;
  POINT o = ClientOriginScreen(*w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

// Shifts the points by the difference of the two client origins; null stands for the screen. With
// origins at (100,50) and (30,20) each point gains (70,30), returned as low word 70 and high word
// 30.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from != nullptr) ClientToScreen(from, &a);
  if (to != nullptr) ClientToScreen(to, &b);
  for (UINT i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return MAKELONG(a.x - b.x, a.y - b.y);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

// Moves `hwnd` within its z-order list; returns false for an unknown anchor.
void Reorder(WndPtr& w, HWND after) {
  std::vector<HWND>* list = &TopLevel();
  if (w->child()) {
    WndPtr p = Get(w->parent);
    if (p == nullptr) return;
    list = &p->children;
  }
  std::erase(*list, w->handle);
  // Used below to find the first window that is not topmost, where an ordinary window goes when
  // raised: B in T1, T2, A, B moves to T1, T2, B, A.
  auto topmost = [](HWND h) { WndPtr x = Get(h); return x != nullptr && (x->exStyle & WS_EX_TOPMOST); };
  if (after == HWND_TOPMOST && !w->child()) {
    w->exStyle |= WS_EX_TOPMOST;
    list->insert(list->begin(), w->handle);
    return;
  }
  if (after == HWND_NOTOPMOST && !w->child()) {
    // Leaves the topmost band: goes to the top of the ordinary windows.
    w->exStyle &= ~WS_EX_TOPMOST;
    auto pos = std::find_if_not(list->begin(), list->end(), topmost);
    list->insert(pos, w->handle);
    return;
  }
  if (after == HWND_BOTTOM) {
    list->push_back(w->handle);
    return;
  }
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    auto pos = list->begin();
    if (!w->child() && !(w->exStyle & WS_EX_TOPMOST)) pos = std::find_if_not(list->begin(), list->end(), topmost);
    list->insert(pos, w->handle);
    return;
  }
  // An anchor that is not in the list sends the window to the end, which is the bottom.
  auto pos = std::find(list->begin(), list->end(), after);
  list->insert(pos == list->end() ? list->end() : pos + 1, w->handle);
}

}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  WndPtr w = Get(hwnd, false);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Noted under the lock and acted on after it, because the messages below can run on other
  // threads and their handlers may call back into this function.
  bool moved = false, sized = false, shown = false, hidden = false;
  {
    Guard g(Lock());
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
      OffsetRect(&r, x - r.left, y - r.top);
    }
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + std::max(width, 0);
      r.bottom = r.top + std::max(height, 0);
    }
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = (r.right - r.left) != (w->rect.right - w->rect.left) || (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    w->rect = r;
    // A window not yet drawn has no surface; MakeDC creates one at the size it then has. The
    // surface mutex is taken inside the window lock here.
    if (sized && w->surface != nullptr) {
      std::lock_guard<std::recursive_mutex> sl(w->surface->mutex);
      w->surface->Resize(r.right - r.left, r.bottom - r.top, GetSysColor(COLOR_BTNFACE));
    }
    if (!(flags & SWP_NOZORDER)) Reorder(w, insertAfter);
    if ((flags & SWP_SHOWWINDOW) && !w->visibleFlag()) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((flags & SWP_HIDEWINDOW) && w->visibleFlag()) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
  }
  if (hidden) OnWindowDisabledOrHidden(hwnd);
  if (sized) {
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  }
  if (moved) SendMessage(hwnd, WM_MOVE, 0, 0);
  // A top-level window moved with SWP_NOREDRAW keeps its picture, as the surface is its own. A
  // child is drawn on its top-level window's surface, so a move always needs a repaint.
  if (shown || sized || (moved && w->child()) || !(flags & SWP_NOREDRAW)) Invalidate(hwnd, true);
  // What was under a child that moved or disappeared shows again.
  if (w->child() && (hidden || moved || sized)) Invalidate(w->parent, true);
  if (shown && !w->child() && !(flags & SWP_NOACTIVATE)) ActivateForShow(hwnd);
  NotifyChanged();
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Takes p in the parent's client coordinates and looks one level down, front child first. With no
// visible child hit it returns the parent, even for a point outside it.
HWND ChildWindowFromPoint(HWND parent, POINT p) {
  Guard g(Lock());
  WndPtr w = Get(parent);
  if (w == nullptr) return nullptr;
  for (HWND c : w->children) {
    WndPtr cw = Get(c, false);
    if (cw != nullptr && cw->visibleFlag() && PtInRect(&cw->rect, p)) return c;
  }
  return parent;
}

HWND WindowFromPoint(POINT p) {
  Guard g(Lock());
  for (HWND t : TopLevel()) {
    WndPtr w = Get(t, false);
    if (w == nullptr || !w->visibleFlag() || !PtInRect(&w->rect, p)) continue;
    HWND cur = t;
    // Goes one level deeper each pass, turning the screen point into the current window's client
    // coordinates, in which child rectangles are kept. With a client origin of (10,20), the point
    // (60,70) becomes (50,50) and hits a child spanning 40,40 to 100,80. A pass without a hit
    // returns the current window.
    for (;;) {
      POINT local = p;
      ScreenToClient(cur, &local);
      WndPtr cw = Get(cur);
      HWND hit = nullptr;
      for (HWND c : cw->children) {
        WndPtr x = Get(c, false);
        // Group boxes are frames and labels are text, not targets: look
        // through them (a label's empty end may lie over a button).
        if (x == nullptr || !x->visibleFlag() || !PtInRect(&x->rect, local)) continue;
        if (x->cls->name == u"Button" && (x->style & BS_TYPEMASK) == BS_GROUPBOX) continue;
        if (CString(x->cls->name.c_str()).CompareNoCase(u"Static") == 0 && !(x->style & SS_NOTIFY)) continue;
        hit = c;
        break;
      }
      if (hit == nullptr) return cur;
      cur = hit;
    }
  }
  return nullptr;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return ScreenSize().cx;
    case SM_CYSCREEN: return ScreenSize().cy;
    case SM_CYCAPTION: return 13;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 6;
    case SM_CYDLGFRAME: return 6;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
  }
  return 0;
}

namespace {
std::atomic<DWORD> g_versionMajor{6}, g_versionMinor{0};
}

void platform_test::SetPlatformVersion(DWORD major, DWORD minor) {
  g_versionMajor = major;
  g_versionMinor = minor;
}

// The caller fills in dwOSVersionInfoSize beforehand; a size below that of the structure is
// refused and nothing is written.
BOOL GetVersionEx(OSVERSIONINFO* info) {
  if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = g_versionMajor;
  info->dwMinorVersion = g_versionMinor;
  info->dwBuildNumber = 0;
  info->dwPlatformId = 3;  // the embedded platform family
  info->szCSDVersion[0] = 0;
  return TRUE;
}

BOOL MessageBeep(UINT) {
  wm::RingBell();
  return TRUE;
}
