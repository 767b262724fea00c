#include "platform/terminal_display/screen_composer.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "platform/terminal/screen_fit.h"
#include "platform/terminal_display/surface_picture.h"

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void Compose(const display_link::TopLevelView& window, const CellMapping& mapping, CellScreen& screen) {
  if (window.surface == nullptr || Empty(window.rect)) return;
  std::lock_guard<std::recursive_mutex> lock(window.surface->mutex);
  ComposePicture(SurfacePicture(*window.surface), window.rect.left, window.rect.top, mapping, screen);
}

}  // namespace

ComposedScreen ComposeWindows(const std::vector<display_link::TopLevelView>& windows, CellScreen& screen) {
  screen.Clear();
  ComposedScreen result;
  RECT bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const auto& w : windows) {
    if (Empty(w.rect)) continue;
    bounds.left = std::min(bounds.left, w.rect.left);
    bounds.top = std::min(bounds.top, w.rect.top);
    bounds.right = std::max(bounds.right, w.rect.right);
    bounds.bottom = std::max(bounds.bottom, w.rect.bottom);
  }
  if (bounds.left == INT_MAX) return result;  // nothing to show
  int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  CellFit fit = FitToTerminal(width, height, 0, 0, screen.columns(), screen.rows());
  if (!fit.fits) {
    result.fits = false;
    DrawTooSmallNotice(screen, fit.minColumns, fit.minRows);
    return result;
  }
  CellMapping& m = result.mapping;
  m.scale = fit.scale;
  m.originX = bounds.left;
  m.originY = bounds.top;
  m.column = (screen.columns() - m.scale.ColumnsFor(width)) / 2;
  m.row = (screen.rows() - m.scale.RowsFor(height)) / 2;
  for (const auto& w : windows) Compose(w, m, screen);
  return result;
}

CellScreen ComposeWindowAlone(const display_link::TopLevelView& window) {
  CellMapping m;
  m.originX = window.rect.left;
  m.originY = window.rect.top;
  CellScreen screen(m.scale.ColumnsFor(window.rect.right - window.rect.left),
                    m.scale.RowsFor(window.rect.bottom - window.rect.top));
  Compose(window, m, screen);
  return screen;
}

std::string TrimmedText(const CellScreen& screen) {
  std::string text;
  for (int r = 0; r < screen.rows(); ++r) {
    std::string line = screen.RowText(r);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}
