// Turns a pixel picture (a window as drawing left it) into terminal cells.
//
// Each cell shows the pixels it stands for: the characters anchored there,
// else a line-drawing character where edges and frames left line marks,
// else a blank in the colour most of its pixels have. Text is placed one
// character per cell from where its run starts; when the cells stand for
// more than 6 pixels a run therefore grows past its drawn end, over blanks
// and horizontal rules, and it is cut where it would run into a border or
// into the next text.
//
// Pure: it knows no windows and no terminal, so tests feed it made-up pictures.
#pragma once

#include <cstdint>

#include "platform/terminal/cell_screen.h"
#include "platform/terminal/screen_fit.h"

enum PictureLine : uint8_t {
  kPictureLineHorizontal = 1,
  kPictureLineVertical = 2,
};

struct PicturePixel {
  uint32_t color = 0;      // 0xRRGGBB
  uint32_t textColor = 0;  // 0xRRGGBB, for the character anchored here
  char32_t ch = 0;         // a character whose 6 x 13 box starts here, 0 for none
  uint8_t lines = 0;       // PictureLine bits
};

class Picture {
 public:
  virtual ~Picture() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual PicturePixel Pixel(int x, int y) const = 0;
};

// Where screen pixel (originX, originY) lands: the top-left corner of cell
// (column, row); and how many pixels a cell stands for.
struct CellMapping {
  CellScale scale;
  int column = 0;
  int row = 0;
  int originX = 0;
  int originY = 0;

  int ColumnOf(int x) const { return column + scale.Column(x - originX); }
  int RowOf(int y) const { return row + scale.Row(y - originY); }
  // The first screen pixel of a cell.
  int CellX(int cellColumn) const { return originX + scale.PixelX(cellColumn - column); }
  int CellY(int cellRow) const { return originY + scale.PixelY(cellRow - row); }
  // The screen pixel at the middle of a cell, for mouse input.
  int PixelXAt(int cellColumn) const;
  int PixelYAt(int cellRow) const;
};

// Draws `picture`, whose top-left pixel is screen pixel (x, y), over what the
// screen holds in the cells it covers.
void ComposePicture(const Picture& picture, int x, int y, const CellMapping& mapping, CellScreen& screen);

// The box-drawing character for lines leaving a cell on the given sides.
char32_t LineCharacter(bool left, bool right, bool up, bool down);
