/*
 * Stores a picture as one-byte palette indices until its colours outgrow the palette, then as
 * 32-bit words. PaletteEntry decides which: it returns an index, or widens the pixels and returns
 * -1, so callers must look at the result before choosing an array. Characters live in a map by
 * pixel index and count only while their pixel's glyph bit is set, which lets painting skip the
 * map and leave the cleanup to ForgetWipedGlyphs.
 */
#include "platform/gdi/surface.h"

#include <algorithm>
#include <cstring>

namespace gdi {

// The fill colour becomes palette entry 0, so the zeroed bytes already mean that colour without
// marks or characters. Negative sizes become 0.
Surface::Surface(int width, int height, COLORREF fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      bytes_(static_cast<size_t>(width_) * height_, 0), palette_{fill & kColorBits} {}

int Surface::PaletteEntry(COLORREF color) {
  if (palette_[lastEntry_] == color) return lastEntry_;
  auto it = std::find(palette_.begin(), palette_.end(), color);
  if (it == palette_.end()) {
    // With 32 entries taken, a 33rd colour converts the whole surface.
    if (palette_.size() == kPaletteSize) {
      Widen();
      return -1;
    }
    it = palette_.insert(it, color);
  }
  lastEntry_ = static_cast<int>(it - palette_.begin());
  return lastEntry_;
}

void Surface::Widen() {
  std::vector<uint32_t> words(bytes_.size());
  // Word still has to read the byte pixels here, so `wide_` is set only after the conversion.
  for (size_t i = 0; i < bytes_.size(); ++i) words[i] = Word(i);
  words_ = std::move(words);
  // Swapping with an empty vector releases the memory, which clear() need not do.
  std::vector<uint8_t>().swap(bytes_);
  wide_ = true;
}

void Surface::Resize(int width, int height, COLORREF fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  const int keepWidth = std::min(width, width_), keepHeight = std::min(height, height_);
  const size_t count = static_cast<size_t>(width) * height;
  // The new area takes `fill`; looked up first, as it may widen the pixels.
  const uint32_t blankWord = Pack(fill, 0);
  const int blankEntry = wide_ ? -1 : PaletteEntry(fill & kColorBits);
  if (wide_) {
    std::vector<uint32_t> next(count, blankWord);
    for (int y = 0; y < keepHeight; ++y)
      std::memcpy(&next[static_cast<size_t>(y) * width], &words_[Index(0, y)], keepWidth * sizeof(uint32_t));
    words_ = std::move(next);
  } else {
    std::vector<uint8_t> next(count, static_cast<uint8_t>(blankEntry));
    for (int y = 0; y < keepHeight; ++y)
      std::memcpy(&next[static_cast<size_t>(y) * width], &bytes_[Index(0, y)], keepWidth);
    bytes_ = std::move(next);
  }
  std::unordered_map<uint32_t, Glyph> kept;
  for (const auto& [index, glyph] : glyphs_) {
    // Keys depend on the width, so positions are worked out with the old one before `width_`
    // changes. Going from width 10 to 20, key 23 is (3, 2) and becomes 43.
    int x = static_cast<int>(index % width_), y = static_cast<int>(index / width_);
    if (x < keepWidth && y < keepHeight) kept.emplace(static_cast<uint32_t>(y * width + x), glyph);
  }
  glyphs_ = std::move(kept);
  width_ = width;
  height_ = height;
  // Entries whose pixel was wiped moved along; drop them now.
  ForgetWipedGlyphs();
  ++generation_;
}

Glyph Surface::GlyphAt(int x, int y) const {
  size_t index = Index(x, y);
  return (Word(index) & kGlyphBit) ? GlyphOf(index) : Glyph{};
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
  if (left >= right || top >= bottom) return;
  // This lookup may widen the surface; -1 then leads to the word branch.
  const int entry = wide_ ? -1 : PaletteEntry(color & kColorBits);
  if (entry >= 0) {
    for (int y = top; y < bottom; ++y) std::fill_n(&bytes_[Index(left, y)], right - left, static_cast<uint8_t>(entry));
  } else {
    for (int y = top; y < bottom; ++y) std::fill_n(&words_[Index(left, y)], right - left, Pack(color, 0));
  }
}

void Surface::PutGlyph(int x, int y, Glyph glyph) {
  size_t index = Index(x, y);
  SetWord(index, Word(index) | kGlyphBit);
  glyphs_[static_cast<uint32_t>(index)] = glyph;
  if (glyphs_.size() > glyphSweepAt_) ForgetWipedGlyphs();
}

void Surface::ForgetWipedGlyphs() {
  std::erase_if(glyphs_, [&](const auto& entry) { return !(Word(entry.first) & kGlyphBit); });
  // The next sweep waits until the map has doubled, so its cost spreads over many PutGlyph calls:
  // 300 survivors put it off until more than 600 entries.
  glyphSweepAt_ = std::max<size_t>(256, glyphs_.size() * 2);
}

void Surface::CopyFrom(const Surface& source, int sx, int sy, int w, int h, int x, int y) {
  // Clip the rectangle to both surfaces, moving its two corners together.
  int dx = x - sx, dy = y - sy;
  // The limits are in source coordinates. Copying from sx 0 to x -3 gives dx = -3 and left = 3, so
  // the first column written is 0.
  int left = std::max({sx, 0, -dx}), top = std::max({sy, 0, -dy});
  int right = std::min({sx + w, source.width_, width_ - dx}), bottom = std::min({sy + h, source.height_, height_ - dy});
  if (left < right) {
    for (int row = top; row < bottom; ++row)
      for (int col = left; col < right; ++col) {
        const size_t from = source.Index(col, row), to = Index(col + dx, row + dy);
        const uint32_t word = source.Word(from);
        SetWord(to, word);
        if (word & kGlyphBit) glyphs_[static_cast<uint32_t>(to)] = source.GlyphOf(from);
      }
    if (glyphs_.size() > glyphSweepAt_) ForgetWipedGlyphs();
  }
  ++generation_;
}

}  // namespace gdi
