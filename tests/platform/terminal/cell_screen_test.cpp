/*
 * Checks how screens of cells are compared, how text and fills are cut at the edges, and how UTF-8
 * is decoded and encoded. The comparison tests build a screen before and one after, and expect the
 * list of spans that have to be redrawn. The other tests write to a screen and read it back as
 * text or cell by cell.
 */
#include "platform/terminal/cell_screen.h"

#include <gtest/gtest.h>

namespace {

// The width is the byte count of the first row, so the rows must be ASCII and of equal length, and
// there must be at least one.
CellScreen FromText(std::initializer_list<const char*> rows) {
  CellScreen screen(static_cast<int>(std::string(*rows.begin()).size()), static_cast<int>(rows.size()));
  int r = 0;
  for (const char* row : rows) screen.PutText(0, r++, row, CellStyle());
  return screen;
}

}  // namespace

TEST(DiffScreens, YieldsOnlyTheChangedSpans) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> before, after;
    // A span is row, first column and length. Changes at columns 1 and 4 join into {0, 1, 4},
    // unchanged cells included; at columns 1 and 6 they stay apart.
    std::vector<CellSpan> want;
  } cases[] = {
      {"identical", {"abcdefghij", "klmnopqrst"}, {"abcdefghij", "klmnopqrst"}, {}},
      {"one cell", {"abcdefghij", "klmnopqrst"}, {"abcdefghij", "klmnoPqrst"}, {{1, 5, 1}}},
      {"first and last cell of the screen", {"abcdefghij", "klmnopqrst"}, {"Abcdefghij", "klmnopqrsT"},
       {{0, 0, 1}, {1, 9, 1}}},
      {"near cells joined", {"abcdefghij"}, {"aBcdEfghij"}, {{0, 1, 4}}},
      {"gap of the merge distance splits", {"abcdefghij"}, {"aBcdefGhij"}, {{0, 1, 1}, {0, 6, 1}}},
      {"whole row", {"abcdefghij"}, {"ABCDEFGHIJ"}, {{0, 0, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DiffScreens(FromText(c.before), FromText(c.after)), c.want);
  }
}

TEST(DiffScreens, ColourAndAttributeChangesCount) {
  CellScreen before = FromText({"abc"});
  CellScreen after = before;
  // at() takes the column first, while the span below has the row first.
  after.at(1, 0).bg = 0x0000FF;
  EXPECT_EQ(DiffScreens(before, after), (std::vector<CellSpan>{{0, 1, 1}}));
  after = before;
  after.at(2, 0).attrs = kAttrDim;
  EXPECT_EQ(DiffScreens(before, after), (std::vector<CellSpan>{{0, 2, 1}}));
}

TEST(DiffScreens, ADifferentSizeRedrawsEveryRow) {
  CellScreen before(4, 2), after(5, 3);
  // Both screens are blank, yet each row of the new size is expected in full.
  EXPECT_EQ(DiffScreens(before, after), (std::vector<CellSpan>{{0, 0, 5}, {1, 0, 5}, {2, 0, 5}}));
}

TEST(CellScreen, TextIsClippedToTheScreenAndToItsLimit) {
  CellScreen screen(6, 2);
  EXPECT_EQ(screen.PutText(3, 0, "abcdef", CellStyle()), 6);  // cells past the edge are dropped
  // The limit keeps "xyzuv", and x and y fall left of the screen. The result still counts them.
  EXPECT_EQ(screen.PutText(-2, 1, "xyzuvw", CellStyle(), 5), 5);
  EXPECT_EQ(screen.Text(), "   abc\nzuv   \n");
  screen.PutText(0, 0, "é€", CellStyle());
  EXPECT_EQ(screen.at(0, 0).ch, U'é');
  EXPECT_EQ(screen.at(1, 0).ch, U'€');
  EXPECT_EQ(screen.RowText(0), "é€ abc");
}

TEST(CellScreen, FillIsClipped) {
  CellScreen screen(4, 3);
  // Columns -1 to 1 and rows 1 to 5 are cut to columns 0 to 1 and rows 1 to 2.
  screen.Fill(-1, 1, 3, 5, Cell{U'#'});
  EXPECT_EQ(screen.Text(), "    \n##  \n##  \n");
}

TEST(Utf8, BrokenSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(DecodeUtf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), U"aé€😀");
  EXPECT_EQ(DecodeUtf8("\xff" "a"), U"\uFFFDa");
  // Each byte of the unfinished sequence gives its own replacement character.
  EXPECT_EQ(DecodeUtf8("\xe2\x82"), U"\uFFFD\uFFFD");
  EXPECT_EQ(DecodeUtf8("\xc3(x"), U"\uFFFD(x");
  std::string s;
  AppendUtf8(s, U'😀');
  // A lone surrogate is no valid character, so the replacement's three bytes are written.
  AppendUtf8(s, 0xD800);
  EXPECT_EQ(s, "\xf0\x9f\x98\x80\xef\xbf\xbd");
}
