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

struct ComposedScreen {
  bool fits = true;
  CellMapping mapping;  // valid when `fits`
};

// Replaces the cells with the frame's windows, each shown whole (also where
// it reaches past the screen). Takes each window surface's lock meanwhile,
// so the caller holds none of the window system's locks.
ComposedScreen ComposeScreen(const display::Frame& frame, CellScreen& cells);

// One window's own surface at 6 x 13 pixels per cell, on cells just its size.
CellScreen ComposeWindowAlone(const display_link::TopLevelView& window);

// The screen's text with each line's trailing blanks removed.
std::string TrimmedText(const CellScreen& screen);
