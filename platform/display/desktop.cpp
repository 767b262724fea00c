/*
 * Turns the window system's list of top-level windows into a frame in the same order, moving each
 * picture handle out of the temporary list.
 */
#include "platform/display/desktop.h"

#include "platform/windows/display_link.h"

namespace display {

Frame SnapshotFrame() {
  Frame frame;
  frame.waitCursor = GetCursor() == LoadCursor(nullptr, IDC_WAIT);
  for (auto& view : display_link::SnapshotTopLevel())
    frame.windows.push_back(FrameWindow{view.hwnd, view.rect, view.active, std::move(view.surface)});
  return frame;
}

}  // namespace display
