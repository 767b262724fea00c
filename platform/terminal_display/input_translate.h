// Terminal key and mouse events as the window system's input: virtual-key
// presses and releases, characters and left-button clicks at screen pixels.
#pragma once

#include <vector>

#include "platform/display/display.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal_display/screen_composer.h"
#include "platform/windows/winuser.h"

struct DisplayInput {
  enum Kind { kKey, kChar, kMouse } kind = kKey;
  UINT virtualKey = 0;
  bool down = false;  // keys and mouse buttons
  WCHAR ch = 0;
  POINT point{0, 0};  // screen pixels

  bool operator==(const DisplayInput& o) const {
    return kind == o.kind && virtualKey == o.virtualKey && down == o.down && ch == o.ch &&
           point.x == o.point.x && point.y == o.point.y;
  }
};

// What `event` means on the screen laid out as `layout`. Keys the dialogs do
// not use (Ctrl and Alt combinations with characters, the wheel, buttons
// other than the left one) mean nothing; while the windows do not fit, only
// Escape means something.
std::vector<DisplayInput> TranslateTermEvent(const TermEvent& event, const ComposedScreen& layout);

// Whether `event` is a key or click that the notice of a too small terminal
// refuses (with the bell): everything but Escape.
bool RefusedWhileTooSmall(const TermEvent& event, const ComposedScreen& layout);

// Feeds the inputs to the window system, in order.
void DeliverInput(const std::vector<DisplayInput>& inputs, display::InputSink& sink);
