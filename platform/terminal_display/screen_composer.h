// Composes the visible top-level windows into terminal cells.
//
// The windows keep their places relative to one another; the group of them
// is centred in the terminal, at 6 x 13 pixels per cell when it fits and
// squeezed horizontally (up to 6.5 pixels per cell) when the terminal is
// narrower. Pure apart from reading the windows' pictures under their locks.
#pragma once

#include <vector>

#include "platform/terminal/cell_compose.h"
#include "platform/terminal/cell_screen.h"
#include "platform/windows/display_link.h"

struct ComposedScreen {
  bool fits = true;
  CellMapping mapping;  // valid when `fits`
};

// Replaces the screen's content with `windows` (bottom-most first). When they
// do not fit, the screen says so in words instead.
ComposedScreen ComposeWindows(const std::vector<display_link::TopLevelView>& windows, CellScreen& screen);

// One window alone at 6 x 13 pixels per cell, on a screen just its size.
CellScreen ComposeWindowAlone(const display_link::TopLevelView& window);

// The screen's text with each line's trailing blanks removed.
std::string TrimmedText(const CellScreen& screen);
