// The desktop as a display shows it: every visible top-level window with its
// picture, bottom-most first. The display server takes one after each
// change; tools that draw a dialog once take one the same way.
#pragma once

#include "platform/display/display.h"

namespace display {

// The visible top-level windows now, and whether the wait cursor is up.
Frame SnapshotFrame();

}  // namespace display
