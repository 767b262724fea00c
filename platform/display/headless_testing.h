// Testing interface of the headless display: find windows, read their state,
// and send real input events through the display's input path. Any thread
// may use it (typically a test's driver thread while the program's threads
// run their message loops).
//
// Each input call waits until the receiving thread has handled the event (or
// has stopped taking input, e.g. because the event ended its modal loop), so
// the next state read sees its effect.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/windows/winuser.h"

namespace headless {

// Starts the headless display unless a display runs already.
void Start();

struct WindowState {
  HWND hwnd = nullptr;
  CString text;
  CString className;
  int id = 0;
  bool visible = false;
  bool enabled = false;
  bool focused = false;  // the focus window of its thread
  int check = 0;         // BM_GETCHECK for buttons, 0 otherwise
  RECT rect{};           // screen pixels
};

// The top-most visible top-level window with exactly this caption, or null.
HWND FindWindowByCaption(const CString& caption);
// The top-most visible top-level window of this class ("#32770" for dialogs).
HWND FindWindowByClass(const CString& className);
// A control of `parent` (any depth) with this id, or null.
HWND FindControl(HWND parent, int id);
// All visible top-level windows, top-most first.
std::vector<HWND> TopLevelWindows();

// Waits (on the window system's change notification, not by polling with
// sleeps) until a visible top-level window with this caption exists.
HWND WaitForWindow(const CString& caption, int timeoutMs = 5000);
// Waits until `hwnd` is gone or hidden.
bool WaitForWindowGone(HWND hwnd, int timeoutMs = 5000);

// State of a window. The check state is asked of the window's own thread,
// which must be running its message loop.
WindowState State(HWND hwnd);
// The focus window of the thread that owns `hwnd`.
HWND FocusOf(HWND hwnd);
HWND Foreground();

enum Modifiers { kNone = 0, kShift = 1, kControl = 2 };
// A key press (down and up), with modifiers held around it.
bool Key(UINT virtualKey, int modifiers = kNone);
// Typed text: letters, digits and space as key presses, anything else as characters.
bool Type(const CString& text);
// A click in the middle of a window (a control, usually).
bool Click(HWND hwnd);
// The close command (close box) of the foreground window.
bool Close();

// The bells (refused keys and clicks) rung so far; waits up to `timeoutMs`
// for there to be at least `count` (0 only reads).
int Bells(int count = 0, int timeoutMs = 0);

}  // namespace headless
