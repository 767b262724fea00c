#include "platform/terminal/narrow_cells.h"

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
      // The label ends before two blanks in a row, a line or the row's end.
      int end = c + 2;
      while (end < columns && !IsLineCharacter(cells.at(end, r).ch) &&
             !(Blank(cells.at(end, r)) && (end + 1 >= columns || Blank(cells.at(end + 1, r)))))
        ++end;
      const bool room = end < columns && Blank(cells.at(end, r));
      const int last = room ? end : end - 1;
      for (int k = last; k >= c + 3; --k) cells.at(k, r) = cells.at(k - 1, r);
      if (!room && last >= c + 3) cells.at(last, r).ch = U'\u2026';
      cells.at(c, r) = Cell{U'[', mark.fg, mark.bg, mark.attrs};
      cells.at(c + 1, r) = Cell{InsideBrackets(mark.ch), mark.fg, mark.bg, mark.attrs};
      if (c + 2 < columns) cells.at(c + 2, r) = Cell{U']', mark.fg, gap.bg, gap.attrs};
      c = last;
    }
  }
}
