/*
 * Checks that BracketCheckMarks rewrites one-cell check marks as three-cell brackets within a row
 * of fixed width. Each test fills a one-row screen, converts it in place and reads back the text
 * or the colours.
 */
#include "platform/terminal/narrow_cells.h"

#include <gtest/gtest.h>

namespace {

CellScreen Row(const char* utf8, int columns) {
  CellScreen cells(columns, 1);
  cells.PutText(0, 0, utf8, CellStyle{});
  return cells;
}

}  // namespace

TEST(BracketCheckMarks, MarksBecomeBracketsAndTheLabelMovesOverTheBlanksAfterIt) {
  struct Case {
    const char* name;
    const char* before;
    // Brackets need two cells more than the mark, so the label moves right by two and uses up
    // blanks: three before the border become one.
    const char* after;
  } cases[] = {
      {"unchecked", "│☐ Enable file transfers   │", "│[ ] Enable file transfers │"},
      {"checked", "│ ☒ Log to file    ☐ More   │", "│ [X] Log to file  [ ] More │"},
      {"indeterminate", "⊟ Some  ", "[-] Some"},
      {"a label that fills its room gives way", "│☐ Block remote input│", "│[ ] Block remote in…│"},
      {"a mark without the blank after it is left", "☐x", "☐x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The width counts characters, not bytes: "☐x" is four bytes but two cells.
    CellScreen cells = Row(c.before, static_cast<int>(DecodeUtf8(c.before).size()));
    BracketCheckMarks(cells);
    EXPECT_EQ(cells.RowText(0), c.after);
  }
}

TEST(BracketCheckMarks, TheBracketsKeepTheMarksColoursAndTheLabelItsOwn) {
  CellScreen cells(12, 1);
  cells.PutText(0, 0, "☒ ", CellStyle{0x000000, 0xC0C0C0, 0});
  cells.PutText(2, 0, "Focus", CellStyle{0xFFFFFF, 0x000080, 0});
  BracketCheckMarks(cells);
  EXPECT_EQ(cells.RowText(0), "[X] Focus   ");
  // Cells 2 and 3 held the label before. They now belong to the brackets and take the mark's
  // background, while the label starts at cell 4.
  EXPECT_EQ(cells.at(2, 0).bg, 0xC0C0C0u);
  EXPECT_EQ(cells.at(3, 0).bg, 0xC0C0C0u);
  EXPECT_EQ(cells.at(4, 0).bg, 0x000080u);
  EXPECT_EQ(cells.at(4, 0).ch, U'F');
}
