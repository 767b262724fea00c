/*
 * Keeps a row-major grid of character cells, finds the runs of cells that differ between two such
 * grids, and converts between UTF-8 and code points. PutText decodes its text and stores it
 * through Set, which clips, while RowText and Text encode the cells back to UTF-8. DiffScreens
 * reads both grids without clipping, so it compares their sizes before it touches a cell.
 */
#include "platform/terminal/cell_screen.h"

#include <algorithm>

void CellScreen::Resize(int columns, int rows) {
  columns_ = std::max(columns, 0);
  rows_ = std::max(rows, 0);
  // assign overwrites the old cells even when the size is unchanged; the clamps above keep the
  // product from going negative.
  cells_.assign(static_cast<size_t>(columns_) * rows_, Cell());
}

void CellScreen::Clear(const Cell& blank) { std::fill(cells_.begin(), cells_.end(), blank); }

void CellScreen::Set(int column, int row, const Cell& cell) {
  if (Contains(column, row)) at(column, row) = cell;
}

// Clips the rectangle once instead of testing each cell: column -2 with width 5 covers columns 0
// to 2, and a rectangle wholly outside writes nothing.
void CellScreen::Fill(int column, int row, int width, int height, const Cell& cell) {
  int left = std::max(column, 0), top = std::max(row, 0);
  int right = std::min(column + width, columns_), bottom = std::min(row + height, rows_);
  for (int r = top; r < bottom; ++r)
    for (int c = left; c < right; ++c) at(c, r) = cell;
}

int CellScreen::PutText(int column, int row, std::string_view utf8, const CellStyle& style,
                        int maxColumns) {
  int written = 0;
  for (char32_t ch : DecodeUtf8(utf8)) {
    if (written >= maxColumns) break;
    Set(column + written, row, Cell{ch, style.fg, style.bg, style.attrs});
    ++written;
  }
  return written;
}

std::string CellScreen::RowText(int row) const {
  std::string line;
  for (int c = 0; c < columns_; ++c) AppendUtf8(line, at(c, row).ch);
  return line;
}

std::string CellScreen::Text() const {
  std::string text;
  for (int r = 0; r < rows_; ++r) {
    text += RowText(r);
    text += '\n';
  }
  return text;
}

std::vector<CellSpan> DiffScreens(const CellScreen& before, const CellScreen& after) {
  std::vector<CellSpan> spans;
  if (before.columns() != after.columns() || before.rows() != after.rows()) {
    for (int r = 0; r < after.rows(); ++r) spans.push_back({r, 0, after.columns()});
    return spans;
  }
  for (int r = 0; r < after.rows(); ++r) {
    int start = -1, lastChanged = -1;
    for (int c = 0; c < after.columns(); ++c) {
      if (before.at(c, r) == after.at(c, r)) continue;
      // c - lastChanged - 1 counts the unchanged cells in between: changes at columns 2 and 6 have
      // three and share one span of 5 cells, while 2 and 7 have four and are split.
      if (start >= 0 && c - lastChanged - 1 >= kSpanMergeGap) {
        spans.push_back({r, start, lastChanged - start + 1});
        start = -1;
      }
      if (start < 0) start = c;
      lastChanged = c;
    }
    if (start >= 0) spans.push_back({r, start, lastChanged - start + 1});
  }
  return spans;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= utf8.size()) {  // not a lead byte, or cut short
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The mask drops the length bits of the lead byte: 0xE2 with two extra bytes keeps 0x02, and
    // 0x82 0xAC then bring it to 0x20AC.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    int k = 1;
    for (; k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (k <= extra) {
      out += U'\uFFFD';
      // Skips only the bytes that did match, so the offending byte is read again and may begin a
      // character of its own.
      i += k;
      continue;
    }
    out += cp;
    i += extra + 1;
  }
  return out;
}
