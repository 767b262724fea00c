// Surface: the picture GDI draws into and a display composes from.
//
// Each pixel carries its colour plus what a character-cell display needs to
// show the picture faithfully: line marks left by edge and frame drawing, and
// whether a character is anchored at that pixel (the top-left corner of a
// 6 x 13 text cell). A full pixel is 4 bytes: the colour in COLORREF order in
// the low 24 bits, the marks above it. The anchored characters themselves, with
// their text colours, are few (one per drawn character, not per pixel) and
// live beside the pixels, keyed by position.
//
// Most pictures (a dialog's greys, a caption, an icon of few colours) hold
// a handful of colours: while a surface has at most 32 it stores each pixel
// in one byte, an index into its own palette, and turns to 4-byte pixels for
// good at the first colour more.
//
// A pixel display uses the colours only; a terminal maps every 6 x 13 block
// to one cell (its anchored character, else a line character from the marks,
// else the block's colour).
//
// Threads: the window's thread paints, the display server composes. Writers
// and readers hold `mutex` for the duration of one drawing call or one copy.
// Drawing holds one surface's mutex at a time; the display server may hold
// those of every shown window at once (bottom-most first) while it reads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/wintypes.h"

namespace gdi {

enum LineMark : uint8_t {
  kLineHorizontal = 1,
  kLineVertical = 2,
};

// A character anchored at a pixel.
struct Glyph {
  char16_t ch = 0;  // 0 for none
  COLORREF textColor = 0;
};

class Surface {
 public:
  Surface(int width, int height, COLORREF fill = 0);
  int width() const { return width_; }
  int height() const { return height_; }
  // Resizing keeps the overlapping part of the picture.
  void Resize(int width, int height, COLORREF fill);
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Reads; (x, y) must lie inside.
  COLORREF Color(int x, int y) const { return Word(Index(x, y)) & kColorBits; }
  uint8_t Lines(int x, int y) const { return static_cast<uint8_t>((Word(Index(x, y)) >> kLineShift) & 3); }
  Glyph GlyphAt(int x, int y) const;
  // All of one pixel at once, for readers that take every pixel.
  struct Sample {
    COLORREF color;
    uint8_t lines;
    Glyph glyph;
  };
  Sample SampleAt(int x, int y) const {
    const size_t index = Index(x, y);
    Sample out;
    bool glyph;
    if (wide_) {
      const uint32_t p = words_[index];
      out.color = p & kColorBits;
      out.lines = static_cast<uint8_t>((p >> kLineShift) & 3);
      glyph = (p & kGlyphBit) != 0;
    } else {
      const uint8_t b = bytes_[index];
      out.color = palette_[b & 31];
      out.lines = static_cast<uint8_t>((b >> 5) & 3);
      glyph = (b & 0x80) != 0;
    }
    out.glyph = glyph ? GlyphOf(index) : Glyph{};
    return out;
  }

  // Writes; (x, y) must lie inside. Each wipes the character anchored there.
  void Paint(int x, int y, COLORREF color, uint8_t lines = 0) { SetWord(Index(x, y), Pack(color, lines)); }
  // Wipes the character and the line marks, keeping the colour.
  void ClearMarks(int x, int y) { SetWord(Index(x, y), Word(Index(x, y)) & kColorBits); }
  // Fills a rectangle (clipped to the surface) with a plain colour.
  void Fill(int left, int top, int right, int bottom, COLORREF color);
  // Anchors a character at (x, y), which keeps its colour and marks.
  void PutGlyph(int x, int y, Glyph glyph);

  // Copies `source`'s rectangle (sx, sy, w, h) to (x, y), clipped to both.
  // `source` must be another surface.
  void CopyFrom(const Surface& source, int sx, int sy, int w, int h, int x, int y);

  // Whether pixels take 4 bytes (more colours than a palette holds).
  bool wide() const { return wide_; }

  // Counts drawing operations; the display server compares it to see changes.
  uint64_t generation() const { return generation_; }
  void Touch() { ++generation_; }

  mutable std::recursive_mutex mutex;

 private:
  static constexpr uint32_t kColorBits = 0x00FFFFFF;
  static constexpr int kLineShift = 24;
  static constexpr uint32_t kGlyphBit = 1u << 26;

  static uint32_t Pack(COLORREF color, uint8_t lines) {
    return (color & kColorBits) | (static_cast<uint32_t>(lines & 3) << kLineShift);
  }
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }
  Glyph GlyphOf(size_t index) const;

  // A byte pixel: palette index in bits 0-4, line marks in 5-6, glyph in 7.
  static constexpr size_t kPaletteSize = 32;
  uint32_t Word(size_t index) const {
    if (wide_) return words_[index];
    const uint8_t b = bytes_[index];
    return palette_[b & 31] | (static_cast<uint32_t>((b >> 5) & 3) << kLineShift) | ((b & 0x80) ? kGlyphBit : 0);
  }
  void SetWord(size_t index, uint32_t word) {
    if (!wide_) {
      int entry = PaletteEntry(word & kColorBits);
      if (entry >= 0) {
        bytes_[index] = static_cast<uint8_t>(entry | (((word >> kLineShift) & 3) << 5) | ((word & kGlyphBit) ? 0x80 : 0));
        return;
      }
    }
    words_[index] = word;
  }
  // The palette entry of `color`, added when new; -1 after turning wide.
  int PaletteEntry(COLORREF color);
  void Widen();
  // Drops characters whose pixel was painted over since they were put.
  void ForgetWipedGlyphs();

  int width_;
  int height_;
  bool wide_ = false;
  std::vector<uint8_t> bytes_;    // while not wide
  std::vector<uint32_t> words_;   // once wide
  std::vector<COLORREF> palette_;
  int lastEntry_ = 0;  // the entry found last: most writes repeat a colour
  // Characters by pixel index. An entry counts only while its pixel has
  // kGlyphBit: painting clears the bit alone, and wiped entries are dropped
  // in bulk once they could outnumber the live ones.
  std::unordered_map<uint32_t, Glyph> glyphs_;
  size_t glyphSweepAt_ = 256;
  uint64_t generation_ = 0;
};

using SurfacePtr = std::shared_ptr<Surface>;

}  // namespace gdi
