// Composes a frame (every visible top-level window with its own pixel
// surface) into terminal cells, reading the windows' surfaces in place.
//
// The windows keep their places relative to one another; the group of them
// is centred in the terminal, at 6 x 13 pixels per cell when it fits and
// squeezed horizontally (up to 6.5 pixels per cell) when the terminal is
// narrower. When even that does not fit, the screen says so in words.
#pragma once

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/surface.h"
#include "platform/terminal/cell_compose.h"
#include "platform/terminal/cell_screen.h"
#include "platform/windows/display_link.h"

// Where one window's cells lie. Each window starts at the cell nearest to
// its top-left corner and keeps its own grid from there, so a frame or a
// button row never straddles two cells because of where the window sits.
struct WindowCells {
  HWND hwnd = nullptr;
  CellMapping mapping;
  int column0 = 0, row0 = 0, column1 = -1, row1 = -1;  // inclusive
};

struct ComposedScreen {
  bool fits = true;
  CellMapping mapping;  // valid when `fits`: the screen's grid
  std::vector<WindowCells> windows;  // bottom-most first

  // The grid of the top-most window covering the cell, else the screen's.
  const CellMapping& MappingAt(int column, int row) const;
  // The grid of top-level window `hwnd`, else the screen's.
  const CellMapping& MappingOf(HWND hwnd) const;
};

// The grid of a window at `window` (screen pixels) on the screen's grid.
CellMapping WindowMapping(const CellMapping& screen, const RECT& window);

// Replaces the cells with the frame's windows, each shown whole (also where
// it reaches past the screen). Takes each window surface's lock meanwhile,
// so the caller holds none of the window system's locks.
ComposedScreen ComposeScreen(const display::Frame& frame, CellScreen& cells);

// One window's own surface at 6 x 13 pixels per cell, on cells just its size.
CellScreen ComposeWindowAlone(const display_link::TopLevelView& window);

// The screen's text with each line's trailing blanks removed.
std::string TrimmedText(const CellScreen& screen);
