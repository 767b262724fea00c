#include "platform/terminal_display/screen_composer.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "platform/terminal/screen_fit.h"
#include "platform/terminal_display/surface_picture.h"

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The screen rectangle `area` as the frame shows it: each pixel from the
// top-most window there, else the desktop's plain colour. The caller holds
// every window surface's lock.
class FramePicture : public Picture {
 public:
  FramePicture(const display::Frame& frame, const RECT& area)
      : frame_(frame), area_(area),
        desktop_(Plain(GetSysColor(COLOR_BACKGROUND))), unpainted_(Plain(GetSysColor(COLOR_BTNFACE))) {}

  int width() const override { return area_.right - area_.left; }
  int height() const override { return area_.bottom - area_.top; }
  PicturePixel Pixel(int x, int y) const override {
    const int sx = area_.left + x, sy = area_.top + y;
    for (auto w = frame_.windows.rbegin(); w != frame_.windows.rend(); ++w) {
      const RECT& r = w->rect;
      if (sx < r.left || sx >= r.right || sy < r.top || sy >= r.bottom) continue;
      if (w->surface == nullptr) return unpainted_;
      if (w->surface->Contains(sx - r.left, sy - r.top))
        return SurfacePicture::Read(*w->surface, sx - r.left, sy - r.top);
    }
    return desktop_;
  }

 private:
  static PicturePixel Plain(COLORREF color) {
    PicturePixel p;
    p.color = SurfacePicture::ToRgb(color);
    return p;
  }

  const display::Frame& frame_;
  RECT area_;
  PicturePixel desktop_, unpainted_;
};

}  // namespace

ComposedScreen ComposeScreen(const display::Frame& frame, CellScreen& cells) {
  cells.Clear();
  ComposedScreen result;
  // The fit is for the windows whole, also where they reach past the screen.
  RECT bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const display::FrameWindow& fw : frame.windows) {
    const RECT& w = fw.rect;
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
  // Parts of the bounding box no window covers show the desktop, as blanks.
  CellScreen composed(cells.columns(), cells.rows());
  {
    std::vector<std::unique_lock<std::recursive_mutex>> locks;
    for (const display::FrameWindow& w : frame.windows)
      if (w.surface != nullptr) locks.emplace_back(w.surface->mutex);
    ComposePicture(FramePicture(frame, bounds), bounds.left, bounds.top, m, composed);
  }
  for (const display::FrameWindow& fw : frame.windows) {
    const RECT& w = fw.rect;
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
  // A window never painted shows the plain face it would start with.
  gdi::SurfacePtr surface = window.surface;
  if (surface == nullptr)
    surface = std::make_shared<gdi::Surface>(window.rect.right - window.rect.left, window.rect.bottom - window.rect.top,
                                             GetSysColor(COLOR_BTNFACE));
  std::lock_guard<std::recursive_mutex> lock(surface->mutex);
  const gdi::Surface& s = *surface;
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
