// Private state of the window system, shared by its source files.
//
// One process-wide recursive lock (`Lock()`) guards every window, class and
// the z-order lists. It is never held while a window procedure runs, and it
// is taken before any queue lock, never after.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/windows/winuser.h"

namespace wm {

struct WndClass {
  std::u16string name;
  WNDPROC proc = nullptr;
  UINT style = 0;
  int cbWndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

struct Wnd {
  HWND handle = nullptr;
  std::shared_ptr<WndClass> cls;
  WNDPROC proc = nullptr;
  // Atomic: other threads (the display, a test driver) read them while the
  // owning thread changes them; changes still happen under Lock().
  std::atomic<DWORD> style{0};
  std::atomic<DWORD> exStyle{0};
  UINT_PTR id = 0;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // top-level windows
  std::vector<HWND> children;  // z-order, top first
  RECT rect{};                 // parent client coordinates (screen for top-level)
  std::u16string text;
  DWORD thread = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<LONG_PTR> extra;
  bool destroying = false;
  bool needPaint = false;
  bool needErase = false;
  gdi::SurfacePtr surface;  // top-level windows only: window-sized picture, made when first drawn
  HWND dialogFocus = nullptr;  // dialogs: the control that last had the focus
  HICON icons[2] = {nullptr, nullptr};
  bool isDialog = false;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;

  bool child() const { return (style & WS_CHILD) != 0; }
  bool visibleFlag() const { return (style & WS_VISIBLE) != 0; }
};
using WndPtr = std::shared_ptr<Wnd>;

std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// Window by handle, or null (also for a window being destroyed when
// `includeDying` is false).
WndPtr Get(HWND hwnd, bool includeDying = true);
// Top-level windows, z-order, top first.
std::vector<HWND>& TopLevel();
// Non-client sizes of a top-level window's frame.
RECT FrameInsets(const Wnd& w);
// Window rectangle in screen coordinates / client origin in screen coordinates.
RECT ScreenRect(const Wnd& w);
POINT ClientOriginScreen(const Wnd& w);
// Visible including every ancestor.
bool ReallyVisible(const Wnd& w);
// Top-level window containing `w` (itself when top-level).
WndPtr TopOf(const WndPtr& w);

// Notifies the display side that something on screen may have changed.
void NotifyChanged();
// Passes a request for a sound on to the display side.
void RingBell();
SIZE ScreenSize();

// Calls the window procedure on this thread, no lock held.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Focus and activation bookkeeping (focus.cpp).
void OnWindowDisabledOrHidden(HWND hwnd);
void OnWindowDestroying(HWND hwnd);
void ActivateForShow(HWND hwnd);

// Painting (paint.cpp): marks a window and, when erasing, its children dirty.
void Invalidate(HWND hwnd, bool erase);
// The next window of this thread that needs WM_PAINT, or null.
HWND NextPaintWindow(DWORD thread);

// A message for another process's window (window.cpp, through the foreign
// window service); fails when no service answers for it.
BOOL PostForeignMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog manager hook (dialog.cpp): remembers the control that gets the focus.
void NoteDialogFocus(HWND control);
// Widens a new dialog's labels whose text is longer than they are into the
// free space to their right (dialog_labels.cpp).
void FitLabelsToRoom(HWND dialog);

}  // namespace wm
