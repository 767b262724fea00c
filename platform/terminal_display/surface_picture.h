// A rectangle of a drawing surface seen as a Picture for the cell composer.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/terminal/cell_compose.h"

class SurfacePicture : public Picture {
 public:
  // The part (x, y, width, height) of `surface`, which must lie inside it.
  // The caller keeps the surface unchanged while the picture is read.
  SurfacePicture(const gdi::Surface& surface, int x, int y, int width, int height)
      : surface_(surface), x_(x), y_(y), width_(width), height_(height) {}
  explicit SurfacePicture(const gdi::Surface& surface)
      : SurfacePicture(surface, 0, 0, surface.width(), surface.height()) {}

  int width() const override { return width_; }
  int height() const override { return height_; }
  PicturePixel Pixel(int x, int y) const override {
    return Read(surface_, x_ + x, y_ + y);
  }

  // Surface pixel (x, y), which must lie inside it.
  static PicturePixel Read(const gdi::Surface& surface, int x, int y) {
    const gdi::Surface::Sample p = surface.SampleAt(x, y);
    PicturePixel out;
    out.color = ToRgb(p.color);
    out.lines = (p.lines & gdi::kLineHorizontal ? kPictureLineHorizontal : 0) |
                (p.lines & gdi::kLineVertical ? kPictureLineVertical : 0);
    out.ch = p.glyph.ch;
    if (p.glyph.ch != 0) out.textColor = ToRgb(p.glyph.textColor);
    return out;
  }

  // COLORREF keeps red in the low byte; cells keep 0xRRGGBB.
  static uint32_t ToRgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

 private:
  const gdi::Surface& surface_;
  int x_, y_, width_, height_;
};
