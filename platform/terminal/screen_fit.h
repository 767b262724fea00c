// How a picture measured in pixels is fitted onto terminal cells.
//
// A cell stands for 6 x 13 pixels, the dialog font's average character, so
// text drawn one character per 6 pixels lands one character per cell. When
// the terminal is too narrow for that, the cells stand for up to 6.5 pixels
// horizontally: the picture still fits whole and only the longest texts lose
// a few characters at their ends. Narrower still, or too low, the content
// does not fit and the display says so instead of drawing a broken picture.
#pragma once

#include <string>

#include "platform/terminal/cell_screen.h"

inline constexpr int kCellPixelWidth = 6;
inline constexpr int kCellPixelHeight = 13;

// Pixels per column as the fraction num / den (6 / 1 when nothing is squeezed);
// rows are always 13 pixels.
struct CellScale {
  int num = kCellPixelWidth;
  int den = 1;

  bool squeezed() const { return num != kCellPixelWidth * den; }
  // The column holding pixel x (x may be negative).
  int Column(int x) const;
  int Row(int y) const;
  // Cells needed to show `width` pixels whole.
  int ColumnsFor(int width) const;
  int RowsFor(int height) const;
  // The first pixel of a column: the inverse of Column for mouse input.
  int PixelX(int column) const;
  int PixelY(int row) const { return row * kCellPixelHeight; }

  bool operator==(const CellScale&) const = default;
};

struct CellFit {
  bool fits = false;
  CellScale scale;
  // The smallest terminal that shows the content whole.
  int minColumns = 0;
  int minRows = 0;
};

// The most pixels `columns` cells can show across, at the widest squeeze.
int WidestPixelsFor(int columns);

// Fits content of `width` x `height` pixels plus `extraColumns` x `extraRows`
// cells drawn around it (frames, caption) into a terminal of the given size.
CellFit FitToTerminal(int width, int height, int extraColumns, int extraRows, int columns, int rows);

// Replaces the screen's content with a plain message that the terminal is too
// small, naming its size and the size needed and how to leave (Escape still
// reaches the window), wrapped to the screen width.
void DrawTooSmallNotice(CellScreen& screen, int minColumns, int minRows);
std::string TooSmallMessage(int columns, int rows, int minColumns, int minRows);
