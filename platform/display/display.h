// The display interface: where the window system is shown and where input
// comes from. The window system knows nothing of displays; the display server
// (display_server.h) sits between them:
//
//   windows/controls --paint--> per-window surfaces --frame--> Display
//        ^                                                        |
//        +---- messages <---- input routing <---- InputSink <-----+
//
// A frame hands the display the windows' own pictures: a display reads them
// in place (a terminal straight into cells) instead of through a copy of the
// whole screen.
//
// A display implementation provides everything in `Display`; all of its
// operations except Wake() run on the display server thread.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/windows/winuser.h"

namespace display {

// Where a display delivers input. Any thread may call it; each call is routed
// at once to the thread owning the target window (see display_link.h):
// keyboard input to the foreground window's thread and its focus window,
// mouse input to the window under the point.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // A key went down or up (virtual-key code; VK_SHIFT/VK_CONTROL for the
  // modifiers, sent around the key they modify). Letters, digits, Space, Tab,
  // Enter, Escape and Backspace also produce their character when the
  // receiving thread translates the key.
  virtual void Key(UINT virtualKey, bool down) = 0;
  // A typed character with no key of its own (text beyond letters and digits).
  virtual void Char(WCHAR ch) = 0;
  // The left mouse button at a screen pixel.
  virtual void Mouse(POINT screen, bool down) = 0;
  // The close command of the foreground window (close box, Alt+F4).
  virtual void Close() = 0;
  // The screen has a new size in pixels (a terminal was resized).
  virtual void Resized(SIZE pixels) = 0;
  // The display lost its picture (Ctrl+L, a terminal taken back after a
  // suspend): compose and present the whole screen again.
  virtual void Redraw() = 0;
};

// One visible top-level window of a frame.
struct FrameWindow {
  HWND hwnd;
  RECT rect;  // screen pixels, also where it reaches past the screen
  bool active;
  // Its picture, the size of `rect`; null while it was never painted, which
  // shows as the plain button face of a new window. Read under its mutex.
  gdi::SurfacePtr surface;
};

struct Frame {
  std::vector<FrameWindow> windows;  // bottom-most first
  bool waitCursor = false;
};

class Display {
 public:
  virtual ~Display() = default;
  virtual const char* Name() const = 0;
  // Prepares the device (raw mode, screen size ...). False with a one-line
  // reason when this display cannot work here.
  virtual bool Open(InputSink* input, std::string* error) = 0;
  // Screen size in pixels (a character cell stands for 6 x 13 of them).
  virtual SIZE ScreenSize() const = 0;
  // False for a display that shows nothing: composition is then skipped.
  virtual bool WantsFrames() const = 0;
  // The whole screen after something changed: the windows, each with its
  // picture of colours, anchored characters and line marks (gdi/surface.h),
  // over the desktop.
  virtual void Present(const Frame& frame) = 0;
  // Waits up to `timeoutMs` for input, feeding what arrives to the sink, and
  // returns early when Wake() is called.
  virtual void WaitForInput(int timeoutMs) = 0;
  // Any thread: makes a WaitForInput in progress return soon.
  virtual void Wake() = 0;
  // Gives the device back (restores the terminal). Last call.
  virtual void Close() = 0;
  // Rings the bell (or flashes) once, for a refused key; nothing by default.
  virtual void Bell() {}
};

}  // namespace display
