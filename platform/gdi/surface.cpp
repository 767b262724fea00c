#include "platform/gdi/surface.h"

#include <algorithm>

namespace gdi {

Surface::Surface(int width, int height, COLORREF fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_) {
  for (auto& p : pixels_) p.color = fill;
}

void Surface::Resize(int width, int height, COLORREF fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  std::vector<Pixel> next(static_cast<size_t>(width) * height);
  for (auto& p : next) p.color = fill;
  for (int y = 0; y < std::min(height, height_); ++y)
    for (int x = 0; x < std::min(width, width_); ++x) next[static_cast<size_t>(y) * width + x] = at(x, y);
  pixels_ = std::move(next);
  width_ = width;
  height_ = height;
  ++generation_;
}

void Surface::CopyFrom(const Surface& source, int sx, int sy, int w, int h, int x, int y) {
  for (int row = 0; row < h; ++row) {
    int syy = sy + row, dyy = y + row;
    if (syy < 0 || syy >= source.height_ || dyy < 0 || dyy >= height_) continue;
    for (int col = 0; col < w; ++col) {
      int sxx = sx + col, dxx = x + col;
      if (sxx < 0 || sxx >= source.width_ || dxx < 0 || dxx >= width_) continue;
      at(dxx, dyy) = source.at(sxx, syy);
    }
  }
  ++generation_;
}

}  // namespace gdi
