/*
 * Lays the windows of a frame out on terminal cells and answers which grid a cell or a window
 * belongs to. ComposeScreen goes over the frame twice: the first pass finds the rectangle round
 * the windows, which gives the scale and the centred screen grid; the second gives each window its
 * own grid and draws its surface over those beneath. The bottom-most-first order is kept in the
 * result, and the lookup by cell rests on it. Surfaces are read under their own locks.
 */
#include "platform/terminal_display/screen_composer.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "platform/terminal/screen_fit.h"
#include "platform/terminal_display/surface_picture.h"

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A window shown but never painted: the plain face it starts with.
gdi::SurfacePtr PictureOf(const RECT& rect, const gdi::SurfacePtr& surface) {
  if (surface != nullptr) return surface;
  return std::make_shared<gdi::Surface>(rect.right - rect.left, rect.bottom - rect.top, GetSysColor(COLOR_BTNFACE));
}

}  // namespace

const CellMapping& ComposedScreen::MappingAt(int column, int row) const {
  // Walking backwards meets the top-most window first where several cover the cell.
  for (auto w = windows.rbegin(); w != windows.rend(); ++w)
    if (column >= w->column0 && column <= w->column1 && row >= w->row0 && row <= w->row1) return w->mapping;
  return mapping;
}

const CellMapping& ComposedScreen::MappingOf(HWND hwnd) const {
  for (const WindowCells& w : windows)
    if (w.hwnd == hwnd) return w.mapping;
  return mapping;
}

CellMapping WindowMapping(const CellMapping& screen, const RECT& window) {
  CellMapping m = screen;
  // Half a cell is added so that the window lands on the nearest cell, not the one its corner
  // falls in. With rows of 13 pixels, a top 20 pixels below the origin gives 20 + 6 = 26, row 2.
  m.column = screen.column + screen.scale.Column(window.left - screen.originX + screen.scale.PixelX(1) / 2);
  m.row = screen.row + screen.scale.Row(window.top - screen.originY + kCellPixelHeight / 2);
  m.originX = window.left;
  m.originY = window.top;
  return m;
}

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
  // Half the spare cells go before the group: 50 columns in a terminal of 80 start at column 15.
  m.column = (cells.columns() - m.scale.ColumnsFor(width)) / 2;
  m.row = (cells.rows() - m.scale.RowsFor(height)) / 2;
  // Each window is composed from its own picture alone, bottom-most first:
  // it covers every cell of its rectangle, frame and caption row included,
  // and its lines never join those of a window beneath. Parts of the
  // bounding box no window covers show the desktop, as blanks.
  for (const display::FrameWindow& fw : frame.windows) {
    if (Empty(fw.rect)) continue;
    gdi::SurfacePtr surface = PictureOf(fw.rect, fw.surface);
    // Declared after the surface pointer, so the mutex is released before the surface can go away.
    std::lock_guard<std::recursive_mutex> lock(surface->mutex);
    // Surface and rectangle may differ in size; the smaller of each keeps the picture inside the
    // surface.
    int w = std::min<int>(surface->width(), fw.rect.right - fw.rect.left);
    int h = std::min<int>(surface->height(), fw.rect.bottom - fw.rect.top);
    WindowCells placed;
    placed.hwnd = fw.hwnd;
    placed.mapping = WindowMapping(m, fw.rect);
    placed.column0 = placed.mapping.ColumnOf(fw.rect.left);
    placed.row0 = placed.mapping.RowOf(fw.rect.top);
    placed.column1 = placed.mapping.ColumnOf(fw.rect.left + w - 1);
    placed.row1 = placed.mapping.RowOf(fw.rect.top + h - 1);
    ComposePicture(SurfacePicture(*surface, 0, 0, w, h), fw.rect.left, fw.rect.top, placed.mapping, cells);
    result.windows.push_back(placed);
  }
  return result;
}

CellScreen ComposeWindowAlone(const display_link::TopLevelView& window) {
  CellMapping m;
  m.originX = window.rect.left;
  m.originY = window.rect.top;
  CellScreen cells;
  gdi::SurfacePtr surface = PictureOf(window.rect, window.surface);
  std::lock_guard<std::recursive_mutex> lock(surface->mutex);
  const gdi::Surface& s = *surface;
  // The size comes from the surface, not the window's rectangle, so the whole picture has cells.
  cells.Resize(m.scale.ColumnsFor(s.width()), m.scale.RowsFor(s.height()));
  ComposePicture(SurfacePicture(s), window.rect.left, window.rect.top, m, cells);
  return cells;
}

std::string TrimmedText(const CellScreen& screen) {
  std::string text;
  for (int r = 0; r < screen.rows(); ++r) {
    std::string line = screen.RowText(r);
    // "ab  " is cut from index 2. On a blank row the search gives npos, which wraps to 0 with the
    // addition, so the line becomes empty.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}
