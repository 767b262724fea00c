// A window's drawing surface seen as a Picture for the cell composer.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/terminal/cell_compose.h"

class SurfacePicture : public Picture {
 public:
  // The caller holds the surface's mutex while the picture is read.
  explicit SurfacePicture(const gdi::Surface& surface) : surface_(surface) {}
  int width() const override { return surface_.width(); }
  int height() const override { return surface_.height(); }
  PicturePixel Pixel(int x, int y) const override {
    const gdi::Pixel& p = surface_.at(x, y);
    PicturePixel out;
    out.color = ToRgb(p.color);
    out.textColor = ToRgb(p.textColor);
    out.ch = p.ch;
    out.lines = (p.lines & gdi::kLineHorizontal ? kPictureLineHorizontal : 0) |
                (p.lines & gdi::kLineVertical ? kPictureLineVertical : 0);
    return out;
  }

 private:
  // COLORREF keeps red in the low byte; cells keep 0xRRGGBB.
  static uint32_t ToRgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

  const gdi::Surface& surface_;
};
