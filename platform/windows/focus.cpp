// Keyboard focus, activation and mouse capture.
//
// Each thread has its own focus and active window; the foreground window
// (one for the whole display) decides which thread receives keyboard input.
// The focus variable changes before WM_KILLFOCUS goes out, so a window that
// loses the focus sees where it goes (GetFocus returns the new window). A
// window that got the focus but had no WM_SETFOCUS yet ("unannounced") is not
// told it lost it. A modal box opened during a focus change hands the focus
// to the change's target when it closes, and the change then completes.
#include <algorithm>

#include "platform/base/thread.h"
#include "platform/windows/queue.h"
#include "platform/windows/wm_internal.h"

namespace {

HWND g_foreground = nullptr;  // guarded by wm::Lock()

bool CanActivate(HWND h) {
  wm::WndPtr w = wm::Get(h, false);
  return w != nullptr && !w->child() && w->visibleFlag() && !(w->style & WS_DISABLED);
}

// The window that takes over when `leaving` stops being active: its owner if
// that can be active, else the top-most window that can.
HWND Successor(HWND leaving) {
  wm::Guard g(wm::Lock());
  wm::WndPtr w = wm::Get(leaving);
  if (w != nullptr && w->owner != nullptr && CanActivate(w->owner)) return w->owner;
  for (HWND t : wm::TopLevel())
    if (t != leaving && CanActivate(t)) return t;
  return nullptr;
}

void SendActivate(HWND hwnd, WORD state, HWND other) {
  if (hwnd != nullptr && IsWindow(hwnd)) SendMessage(hwnd, WM_ACTIVATE, state, reinterpret_cast<LPARAM>(other));
}

}  // namespace

namespace wm {

void OnWindowDisabledOrHidden(HWND hwnd) {
  WndPtr w = Get(hwnd);
  if (w == nullptr || w->thread != GetCurrentThreadId()) return;
  queue::QueuePtr q = queue::EnsureQueue();
  if (q->focus != nullptr && (q->focus == hwnd || IsChild(hwnd, q->focus))) SetFocus(nullptr);
  if (!w->child() && !IsWindowVisible(hwnd)) {
    bool wasForeground;
    {
      Guard g(Lock());
      wasForeground = g_foreground == hwnd;
    }
    if (q->active == hwnd || wasForeground) {
      HWND next = Successor(hwnd);
      if (q->active == hwnd) {
        q->active = nullptr;
        SendActivate(hwnd, WA_INACTIVE, next);
      }
      {
        Guard g(Lock());
        if (g_foreground == hwnd) g_foreground = nullptr;
      }
      if (next != nullptr) {
        WndPtr n = Get(next);
        if (n != nullptr && n->thread == GetCurrentThreadId()) SetActiveWindow(next);
        else if (n != nullptr) {
          {
            Guard g(Lock());
            g_foreground = next;
          }
          // The other thread activates it in its own message retrieval.
          PostMessage(next, queue::kActivateRequest, 0, 0);
        }
      }
    }
  }
}

void OnWindowDestroying(HWND hwnd) {
  OnWindowDisabledOrHidden(hwnd);
  queue::QueuePtr q = queue::Find(GetCurrentThreadId());
  if (q != nullptr) {
    if (q->capture == hwnd) q->capture = nullptr;
    if (q->active == hwnd) q->active = nullptr;
    if (q->focus == hwnd) {
      q->focus = nullptr;
      q->publishedFocus = q->focus;
      q->focusAnnounced = true;
    }
  }
  Guard g(Lock());
  if (g_foreground == hwnd) g_foreground = nullptr;
}

void ActivateForShow(HWND hwnd) {
  WndPtr w = Get(hwnd, false);
  if (w == nullptr || (w->style & WS_DISABLED) || (w->exStyle & WS_EX_NOACTIVATE)) return;
  if (w->thread == GetCurrentThreadId()) {
    SetActiveWindow(hwnd);
  } else {
    Guard g(Lock());
    g_foreground = hwnd;
  }
}

}  // namespace wm

using namespace wm;

HWND GetFocus() { return queue::EnsureQueue()->focus; }
HWND GetActiveWindow() { return queue::EnsureQueue()->active; }

HWND GetForegroundWindow() {
  Guard g(Lock());
  if (g_foreground != nullptr && Get(g_foreground, false) == nullptr) g_foreground = nullptr;
  return g_foreground;
}

BOOL SetForegroundWindow(HWND hwnd) {
  WndPtr w = Get(hwnd, false);
  if (w == nullptr) return FALSE;
  WndPtr top = TopOf(w);
  if (top->thread == GetCurrentThreadId()) return SetActiveWindow(top->handle) != nullptr || GetActiveWindow() == top->handle;
  Guard g(Lock());
  g_foreground = top->handle;
  return TRUE;
}

HWND SetActiveWindow(HWND hwnd) {
  queue::QueuePtr q = queue::EnsureQueue();
  HWND old = q->active;
  if (hwnd != nullptr) {
    WndPtr w = Get(hwnd, false);
    if (w == nullptr || w->thread != q->thread || w->child()) return nullptr;
  }
  {
    Guard g(Lock());
    if (hwnd != nullptr) g_foreground = hwnd;
  }
  if (old == hwnd) return old;
  q->active = hwnd;
  SendActivate(old, WA_INACTIVE, hwnd);
  if (hwnd != nullptr) {
    // The active window's caption is drawn differently.
    Invalidate(hwnd, false);
    SendActivate(hwnd, WA_ACTIVE, old);
  }
  if (old != nullptr) Invalidate(old, false);
  NotifyChanged();
  return old;
}

HWND SetFocus(HWND hwnd) {
  queue::QueuePtr q = queue::EnsureQueue();
  if (hwnd != nullptr) {
    WndPtr w = Get(hwnd, false);
    if (w == nullptr || w->thread != q->thread || (w->style & WS_DISABLED)) return nullptr;
    WndPtr top = TopOf(w);
    if (q->active != top->handle) {
      SetActiveWindow(top->handle);
      // Activation may have put the focus where it was asked to go.
      if (q->focus == hwnd) return q->focus;
    }
  }
  HWND old = q->focus;
  if (old == hwnd) return old;
  bool oldAnnounced = q->focusAnnounced;
  q->focus = hwnd;
  q->publishedFocus = q->focus;
  q->focusAnnounced = hwnd == nullptr;
  if (hwnd != nullptr) NoteDialogFocus(hwnd);
  q->focusChanges.push_back(queue::FocusChange{old, hwnd});
  if (old != nullptr && oldAnnounced && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  q->focusChanges.pop_back();
  if (hwnd != nullptr && q->focus == hwnd && !q->focusAnnounced && IsWindow(hwnd)) {
    q->focusAnnounced = true;
    // When this completes an interrupted change, the window hears where the
    // focus came from at the start of that change.
    HWND from = old;
    for (auto it = q->focusChanges.rbegin(); it != q->focusChanges.rend(); ++it)
      if (it->to == hwnd) {
        from = it->from;
        break;
      }
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
  }
  NotifyChanged();
  return old;
}

// Called by a modal box that closes: a focus change interrupted by the box
// completes to its target. Returns false when no change was in progress.
bool wm_internal_ResumeFocusChange() {
  queue::QueuePtr q = queue::EnsureQueue();
  if (q->focusChanges.empty()) return false;
  HWND target = q->focusChanges.back().to;
  if (target == nullptr || !IsWindow(target) || !IsWindowEnabled(target)) return false;
  if (q->focus != nullptr && q->focus != target && q->focusAnnounced)
    SendMessage(q->focus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(target), 0);
  q->focus = target;
  q->publishedFocus = q->focus;
  q->focusAnnounced = false;
  return true;
}

HWND SetCapture(HWND hwnd) {
  queue::QueuePtr q = queue::EnsureQueue();
  HWND old = q->capture;
  q->capture = hwnd;
  return old;
}

BOOL ReleaseCapture() {
  queue::QueuePtr q = queue::EnsureQueue();
  HWND old = q->capture;
  q->capture = nullptr;
  if (old != nullptr) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return queue::EnsureQueue()->capture; }
