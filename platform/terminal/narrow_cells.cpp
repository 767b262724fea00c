#include "platform/terminal/narrow_cells.h"

#include <algorithm>
#include <vector>

bool IsCheckMark(char32_t ch) { return ch == U'\u2610' || ch == U'\u2612' || ch == U'\u229F'; }

namespace {

bool Blank(const Cell& cell) { return cell.ch == U' '; }

char32_t InsideBrackets(char32_t mark) { return mark == U'\u2612' ? U'X' : mark == U'\u229F' ? U'-' : U' '; }

}  // namespace

void BracketCheckMarks(CellScreen& cells) {
  const int columns = cells.columns();
  for (int r = 0; r < cells.rows(); ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      const Cell mark = cells.at(c, r);
      if (!IsCheckMark(mark.ch) || !Blank(cells.at(c + 1, r))) continue;
      const Cell gap = cells.at(c + 1, r);
      // The label ends before two blanks in a row, a line or the row's end;
      // it may move over the blanks up to the next line or text.
      int end = c + 2;
      while (end < columns && !IsLineCharacter(cells.at(end, r).ch) &&
             !(Blank(cells.at(end, r)) && (end + 1 >= columns || Blank(cells.at(end + 1, r)))))
        ++end;
      int limit = end;
      while (limit < columns && Blank(cells.at(limit, r))) ++limit;
      std::vector<Cell> label;
      for (int k = c + 2; k < end; ++k) label.push_back(cells.at(k, r));
      // "[X] " takes the mark's and the blank's cells and two more.
      const int start = c + 4;
      int last = start - 1;
      for (size_t k = 0; k < label.size() && start + static_cast<int>(k) < limit; ++k) {
        last = start + static_cast<int>(k);
        cells.at(last, r) = label[k];
      }
      if (!label.empty() && last < start + static_cast<int>(label.size()) - 1 && last >= start)
        cells.at(last, r).ch = U'\u2026';
      cells.at(c, r) = Cell{U'[', mark.fg, mark.bg, mark.attrs};
      cells.at(c + 1, r) = Cell{InsideBrackets(mark.ch), mark.fg, mark.bg, mark.attrs};
      if (c + 2 < columns) cells.at(c + 2, r) = Cell{U']', mark.fg, mark.bg, mark.attrs};
      if (c + 3 < columns && c + 3 < limit) cells.at(c + 3, r) = gap;
      c = std::max(last, c + 3);
    }
  }
}
