// A grid of character cells: what a terminal shows, kept in memory.
//
// The display composes into a CellScreen; the terminal backend compares it
// with the screen it wrote last (DiffScreens) and writes only the changed
// spans. Tests compose into one and compare its text with a literal.
//
// Colours are 0xRRGGBB values so the picture does not depend on what the
// terminal can show; the backend maps them to its palette when it writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The terminal's own foreground or background colour.
inline constexpr uint32_t kDefaultColor = 0xFF000000u;

enum CellAttr : uint8_t {
  kAttrBold = 1,
  kAttrDim = 2,
  kAttrUnderline = 4,
  kAttrReverse = 8,
};

struct Cell {
  char32_t ch = U' ';
  uint32_t fg = kDefaultColor;
  uint32_t bg = kDefaultColor;
  uint8_t attrs = 0;

  bool operator==(const Cell&) const = default;
};

// Colours and attributes for text written without a cell of its own.
struct CellStyle {
  uint32_t fg = kDefaultColor;
  uint32_t bg = kDefaultColor;
  uint8_t attrs = 0;
};

// A run of changed cells in one row: columns [column, column + count).
struct CellSpan {
  int row = 0;
  int column = 0;
  int count = 0;

  bool operator==(const CellSpan&) const = default;
};

class CellScreen {
 public:
  CellScreen() = default;
  CellScreen(int columns, int rows) { Resize(columns, rows); }

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Resizing clears the whole screen to blank cells.
  void Resize(int columns, int rows);
  void Clear(const Cell& blank = Cell());

  bool Contains(int column, int row) const {
    return column >= 0 && row >= 0 && column < columns_ && row < rows_;
  }
  const Cell& at(int column, int row) const { return cells_[Index(column, row)]; }
  Cell& at(int column, int row) { return cells_[Index(column, row)]; }
  // Writes outside the screen are dropped, so callers can draw clipped.
  void Set(int column, int row, const Cell& cell);
  void Fill(int column, int row, int width, int height, const Cell& cell);
  // Writes UTF-8 text from (column, row), one code point per cell, stopping
  // at `maxColumns` cells or the right edge. Returns the cells written.
  int PutText(int column, int row, std::string_view utf8, const CellStyle& style,
              int maxColumns = 1 << 30);

  // One line of text per row, trailing blanks kept so every line has the
  // screen's width; rows end with '\n'. Colours are not part of it.
  std::string Text() const;
  std::string RowText(int row) const;

 private:
  size_t Index(int column, int row) const { return static_cast<size_t>(row) * columns_ + column; }

  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
};

// The spans where `after` differs from `before`, row by row from the top.
// Changed cells separated by fewer than `kSpanMergeGap` unchanged ones are
// joined, since rewriting a couple of cells is cheaper than moving the cursor.
// Screens of different sizes differ everywhere: every row of `after` is one span.
inline constexpr int kSpanMergeGap = 4;
std::vector<CellSpan> DiffScreens(const CellScreen& before, const CellScreen& after);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t ch);
// Decodes UTF-8 into code points; broken sequences become U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);
