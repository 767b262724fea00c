// The desktop: every visible top-level window painted, bottom-most first, on
// one surface. The display server composes it after each change; tools that
// draw a dialog once compose it the same way.
#pragma once

#include <memory>

#include "platform/display/display.h"

namespace display {

// Paints the desktop colour and every visible top-level window onto
// `surface` (made or resized as needed) and describes them in `frame`.
// The surface covers the screen of `screenSize` pixels and also every window
// that reaches past it, so a window left outside a screen that has shrunk
// still shows whole; frame->origin is the screen pixel of its top-left corner.
void ComposeDesktop(SIZE screenSize, std::unique_ptr<gdi::Surface>& surface, Frame* frame);

}  // namespace display
