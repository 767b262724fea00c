// Surface: the picture GDI draws into and a display composes from.
//
// Each pixel carries its colour plus what a character-cell display needs to
// show the picture faithfully: a character anchored at that pixel (the top-left
// corner of a 6 x 13 text cell) with its text colour, and line marks left by
// edge and frame drawing. A pixel display uses the colours only; a terminal
// maps every 6 x 13 block to one cell (its anchored character, else a line
// character from the marks, else the block's colour).
//
// Threads: the window's thread paints, the display server composes. Writers
// and readers hold `mutex` for the duration of one drawing call or one copy.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/wintypes.h"

namespace gdi {

enum LineMark : uint8_t {
  kLineHorizontal = 1,
  kLineVertical = 2,
};

struct Pixel {
  COLORREF color = 0;
  COLORREF textColor = 0;
  char16_t ch = 0;   // character anchored here, 0 for none
  uint8_t lines = 0;  // LineMark bits
};

class Surface {
 public:
  Surface(int width, int height, COLORREF fill = 0);
  int width() const { return width_; }
  int height() const { return height_; }
  // Resizing keeps the overlapping part of the picture.
  void Resize(int width, int height, COLORREF fill);

  Pixel& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const Pixel& at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Copies `source`'s rectangle (sx, sy, w, h) to (x, y), clipped to both.
  void CopyFrom(const Surface& source, int sx, int sy, int w, int h, int x, int y);

  // Counts drawing operations; the display server compares it to see changes.
  uint64_t generation() const { return generation_; }
  void Touch() { ++generation_; }

  mutable std::recursive_mutex mutex;

 private:
  int width_;
  int height_;
  std::vector<Pixel> pixels_;
  uint64_t generation_ = 0;
};

using SurfacePtr = std::shared_ptr<Surface>;

}  // namespace gdi
