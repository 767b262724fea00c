#include "platform/terminal_display/screen_composer.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "platform/terminal/screen_fit.h"
#include "platform/terminal_display/surface_picture.h"

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

ComposedScreen ComposeScreen(const gdi::Surface& screen, POINT origin, const std::vector<RECT>& windows,
                             CellScreen& cells) {
  cells.Clear();
  ComposedScreen result;
  // The fit is for the windows whole, also where they reach past the screen.
  RECT bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const RECT& w : windows) {
    if (Empty(w)) continue;
    bounds.left = std::min(bounds.left, w.left);
    bounds.top = std::min(bounds.top, w.top);
    bounds.right = std::max(bounds.right, w.right);
    bounds.bottom = std::max(bounds.bottom, w.bottom);
  }
  if (bounds.left == INT_MAX) return result;  // nothing to show
  int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  CellFit fit = FitToTerminal(width, height, 0, 0, cells.columns(), cells.rows());
  if (!fit.fits) {
    result.fits = false;
    DrawTooSmallNotice(cells, fit.minColumns, fit.minRows);
    return result;
  }
  CellMapping& m = result.mapping;
  m.scale = fit.scale;
  m.originX = bounds.left;
  m.originY = bounds.top;
  m.column = (cells.columns() - m.scale.ColumnsFor(width)) / 2;
  m.row = (cells.rows() - m.scale.RowsFor(height)) / 2;
  RECT shown{std::max<LONG>(bounds.left, origin.x), std::max<LONG>(bounds.top, origin.y),
             std::min<LONG>(bounds.right, origin.x + screen.width()),
             std::min<LONG>(bounds.bottom, origin.y + screen.height())};
  if (Empty(shown)) return result;
  // Parts of the bounding box no window covers show the desktop, as blanks.
  CellScreen composed(cells.columns(), cells.rows());
  ComposePicture(SurfacePicture(screen, shown.left - origin.x, shown.top - origin.y, shown.right - shown.left,
                                shown.bottom - shown.top),
                 shown.left, shown.top, m, composed);
  for (const RECT& w : windows) {
    int c0 = m.ColumnOf(w.left), c1 = m.ColumnOf(w.right - 1);
    int r0 = m.RowOf(w.top), r1 = m.RowOf(w.bottom - 1);
    for (int r = std::max(r0, 0); r <= std::min(r1, cells.rows() - 1); ++r)
      for (int c = std::max(c0, 0); c <= std::min(c1, cells.columns() - 1); ++c) cells.at(c, r) = composed.at(c, r);
  }
  return result;
}

CellScreen ComposeWindowAlone(const display_link::TopLevelView& window) {
  CellMapping m;
  m.originX = window.rect.left;
  m.originY = window.rect.top;
  CellScreen cells;
  if (window.surface == nullptr) return cells;
  std::lock_guard<std::recursive_mutex> lock(window.surface->mutex);
  const gdi::Surface& s = *window.surface;
  cells.Resize(m.scale.ColumnsFor(s.width()), m.scale.RowsFor(s.height()));
  ComposePicture(SurfacePicture(s), window.rect.left, window.rect.top, m, cells);
  return cells;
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
