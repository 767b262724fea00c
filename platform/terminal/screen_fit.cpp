/*
 * Converts between pixels and terminal cells with whole-number fractions, and decides whether
 * content fits a terminal. FitToTerminal works out the smallest size first, then picks either the
 * normal scale or one that uses every column; the resulting CellScale does the later conversions.
 * For content that does not fit, DrawTooSmallNotice fills the screen with a wrapped message.
 */
#include "platform/terminal/screen_fit.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Floor and ceiling division that also hold for negative numerators.
int FloorDiv(long long a, long long b) {
  long long q = a / b;
  // Division truncates toward zero, so -1 / 6 gives 0 and is lowered to -1; pixels left of the
  // origin then land in column -1, not 0.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}
int CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

// The widest squeeze: 6.5 pixels per column, written as 13 / 2.
constexpr int kMaxSqueezeNum = 13;
constexpr int kMaxSqueezeDen = 2;

}  // namespace

int CellScale::Column(int x) const { return FloorDiv(static_cast<long long>(x) * den, num); }
int CellScale::Row(int y) const { return FloorDiv(y, kCellPixelHeight); }
int CellScale::ColumnsFor(int width) const { return CeilDiv(static_cast<long long>(width) * den, num); }
int CellScale::RowsFor(int height) const { return CeilDiv(height, kCellPixelHeight); }
// Rounds up so that Column maps the result back to the same column: at 13 / 2, column 1 starts at
// pixel 7, as pixel 6 still gives 12 / 13 = 0.
int CellScale::PixelX(int column) const { return CeilDiv(static_cast<long long>(column) * num, den); }

int WidestPixelsFor(int columns) { return columns * kMaxSqueezeNum / kMaxSqueezeDen; }

CellFit FitToTerminal(int width, int height, int extraColumns, int extraRows, int columns, int rows) {
  CellFit fit;
  width = std::max(width, 0);
  height = std::max(height, 0);
  fit.minColumns = CeilDiv(static_cast<long long>(width) * kMaxSqueezeDen, kMaxSqueezeNum) + extraColumns;
  fit.minRows = CellScale().RowsFor(height) + extraRows;
  if (columns < fit.minColumns || rows < fit.minRows) return fit;
  fit.fits = true;
  if (CellScale().ColumnsFor(width) + extraColumns > columns) {
    // Just enough squeeze to use every column: width / available columns.
    fit.scale.num = width;
    // The check against minColumns keeps this above zero and the ratio at 6.5 or below: 520 pixels
    // and 2 extra columns in 85 give 520 / 83, about 6.27.
    fit.scale.den = columns - extraColumns;
  }
  return fit;
}

std::string TooSmallMessage(int columns, int rows, int minColumns, int minRows) {
  char text[200];
  snprintf(text, sizeof text,
           "The terminal is too small: it has %d x %d characters and the window needs at least %d x %d. "
           "Enlarge the terminal, or press Escape to cancel.",
           columns, rows, minColumns, minRows);
  return text;
}

void DrawTooSmallNotice(CellScreen& screen, int minColumns, int minRows) {
  screen.Clear();
  int width = screen.columns();
  if (width <= 0 || screen.rows() <= 0) return;
  // Word wrap; a word longer than a line is cut.
  std::string message = TooSmallMessage(screen.columns(), screen.rows(), minColumns, minRows);
  std::vector<std::string> lines(1);
  for (size_t start = 0, end; start < message.size(); start = end + 1) {
    end = message.find(' ', start);
    if (end == std::string::npos) end = message.size();
    std::string word = message.substr(start, end - start);
    if (word.empty()) continue;
    std::string& line = lines.back();
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.emplace_back();
    }
    // Asks for lines.back() again because emplace_back may have moved the strings and left `line`
    // dangling.
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  }
  int top = std::max(0, (screen.rows() - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    int length = std::min(static_cast<int>(lines[i].size()), width);
    screen.PutText((width - length) / 2, top + static_cast<int>(i), lines[i], CellStyle(), width);
  }
}
