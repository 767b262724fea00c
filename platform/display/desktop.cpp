#include "platform/display/desktop.h"

#include <algorithm>
#include <mutex>

#include "platform/windows/display_link.h"

namespace display {

void ComposeDesktop(SIZE screenSize, std::unique_ptr<gdi::Surface>& surface, Frame* frame) {
  std::vector<display_link::TopLevelView> views = display_link::SnapshotTopLevel();
  RECT area{0, 0, screenSize.cx, screenSize.cy};
  for (const auto& view : views) {
    area.left = std::min(area.left, view.rect.left);
    area.top = std::min(area.top, view.rect.top);
    area.right = std::max(area.right, view.rect.right);
    area.bottom = std::max(area.bottom, view.rect.bottom);
  }
  const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (surface == nullptr) surface = std::make_unique<gdi::Surface>(width, height, desktop);
  surface->Resize(width, height, desktop);
  gdi::Pixel blank;
  blank.color = desktop;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) surface->at(x, y) = blank;
  *frame = Frame();
  frame->origin = POINT{area.left, area.top};
  frame->waitCursor = GetCursor() == LoadCursor(nullptr, IDC_WAIT);
  for (const auto& view : views) {
    std::lock_guard<std::recursive_mutex> lock(view.surface->mutex);
    surface->CopyFrom(*view.surface, 0, 0, view.surface->width(), view.surface->height(),
                      view.rect.left - area.left, view.rect.top - area.top);
    frame->windows.push_back(FrameWindow{view.hwnd, view.rect, view.active});
  }
}

}  // namespace display
