#include "platform/gdi/surface.h"

#include <algorithm>
#include <cstring>

namespace gdi {

Surface::Surface(int width, int height, COLORREF fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, Pack(fill, 0)) {}

void Surface::Resize(int width, int height, COLORREF fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  std::vector<uint32_t> next(static_cast<size_t>(width) * height, Pack(fill, 0));
  const int keepWidth = std::min(width, width_), keepHeight = std::min(height, height_);
  for (int y = 0; y < keepHeight; ++y)
    std::memcpy(&next[static_cast<size_t>(y) * width], &pixels_[Index(0, y)], keepWidth * sizeof(uint32_t));
  std::unordered_map<uint32_t, Glyph> kept;
  for (const auto& [index, glyph] : glyphs_) {
    int x = static_cast<int>(index % width_), y = static_cast<int>(index / width_);
    if (x < keepWidth && y < keepHeight && (pixels_[index] & kGlyphBit))
      kept.emplace(static_cast<uint32_t>(y * width + x), glyph);
  }
  pixels_ = std::move(next);
  glyphs_ = std::move(kept);
  width_ = width;
  height_ = height;
  ++generation_;
}

Glyph Surface::GlyphAt(int x, int y) const {
  size_t index = Index(x, y);
  return (pixels_[index] & kGlyphBit) ? GlyphOf(index) : Glyph{};
}

Glyph Surface::GlyphOf(size_t index) const {
  auto it = glyphs_.find(static_cast<uint32_t>(index));
  return it != glyphs_.end() ? it->second : Glyph{};
}

void Surface::Fill(int left, int top, int right, int bottom, COLORREF color) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (left >= right) return;
  const uint32_t value = Pack(color, 0);
  for (int y = top; y < bottom; ++y) std::fill_n(&pixels_[Index(left, y)], right - left, value);
}

void Surface::PutGlyph(int x, int y, Glyph glyph) {
  size_t index = Index(x, y);
  pixels_[index] |= kGlyphBit;
  glyphs_[static_cast<uint32_t>(index)] = glyph;
  if (glyphs_.size() > glyphSweepAt_) ForgetWipedGlyphs();
}

void Surface::ForgetWipedGlyphs() {
  std::erase_if(glyphs_, [&](const auto& entry) { return !(pixels_[entry.first] & kGlyphBit); });
  glyphSweepAt_ = std::max<size_t>(256, glyphs_.size() * 2);
}

void Surface::CopyFrom(const Surface& source, int sx, int sy, int w, int h, int x, int y) {
  // Clip the rectangle to both surfaces, moving its two corners together.
  int dx = x - sx, dy = y - sy;
  int left = std::max({sx, 0, -dx}), top = std::max({sy, 0, -dy});
  int right = std::min({sx + w, source.width_, width_ - dx}), bottom = std::min({sy + h, source.height_, height_ - dy});
  if (left < right) {
    for (int row = top; row < bottom; ++row) {
      const uint32_t* from = &source.pixels_[source.Index(left, row)];
      uint32_t* to = &pixels_[Index(left + dx, row + dy)];
      std::memcpy(to, from, (right - left) * sizeof(uint32_t));
      for (int col = 0; col < right - left; ++col)
        if (from[col] & kGlyphBit) glyphs_[static_cast<uint32_t>(Index(left + dx + col, row + dy))] = source.GlyphAt(left + col, row);
    }
    if (glyphs_.size() > glyphSweepAt_) ForgetWipedGlyphs();
  }
  ++generation_;
}

}  // namespace gdi
