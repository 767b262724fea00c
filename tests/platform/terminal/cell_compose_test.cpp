#include "platform/terminal/cell_compose.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kGrey = 0xC0C0C0;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kBlack = 0x000000;

class FakePicture : public Picture {
 public:
  FakePicture(int w, int h, uint32_t color = kGrey) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h) {
    for (auto& p : pixels_) p.color = color;
  }
  int width() const override { return w_; }
  int height() const override { return h_; }
  PicturePixel Pixel(int x, int y) const override { return pixels_[static_cast<size_t>(y) * w_ + x]; }

  PicturePixel& at(int x, int y) { return pixels_[static_cast<size_t>(y) * w_ + x]; }
  void Fill(int x, int y, int w, int h, uint32_t color) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) at(i, j).color = color;
  }
  void HLine(int x0, int x1, int y) {
    for (int i = x0; i <= x1; ++i) Mark(i, y, kPictureLineHorizontal);
  }
  void VLine(int x, int y0, int y1) {
    for (int j = y0; j <= y1; ++j) Mark(x, j, kPictureLineVertical);
  }
  void Text(int x, int y, std::u32string_view text, uint32_t color = kBlack) {
    for (char32_t ch : text) {
      at(x, y).ch = ch;
      at(x, y).textColor = color;
      x += 6;
    }
  }

 private:
  void Mark(int x, int y, uint8_t line) {
    at(x, y).lines |= line;
    at(x, y).color = 0x808080;
  }
  int w_, h_;
  std::vector<PicturePixel> pixels_;
};

std::string Compose(const FakePicture& picture, int columns, int rows, CellMapping mapping = {}, int x = 0,
                    int y = 0) {
  CellScreen screen(columns, rows);
  ComposePicture(picture, x, y, mapping, screen);
  return screen.Text();
}

}  // namespace

TEST(ComposePicture, FramesBecomeBoxDrawingCharacters) {
  FakePicture p(6 * 6, 13 * 4);
  p.HLine(0, 35, 0);
  p.HLine(0, 35, 51);
  p.VLine(0, 0, 51);
  p.VLine(35, 0, 51);
  p.VLine(18, 13, 51);  // a divider from the second row down: it meets both edges' rows
  EXPECT_EQ(Compose(p, 6, 4),
            "┌──┬─┐\n"
            "│  │ │\n"
            "│  │ │\n"
            "└──┴─┘\n");
}

TEST(ComposePicture, TextKeepsItsCellsAndColoursAndOverridesLines) {
  FakePicture p(60, 26);
  p.HLine(0, 59, 6);
  p.Text(12, 0, U"Group");
  CellScreen screen(10, 2);
  ComposePicture(p, 0, 0, {}, screen);
  EXPECT_EQ(screen.Text(), "──Group───\n          \n");
  EXPECT_EQ(screen.at(2, 0).fg, kBlack);
  EXPECT_EQ(screen.at(2, 0).bg, kGrey);
  EXPECT_EQ(screen.at(0, 1).bg, kGrey);
}

TEST(ComposePicture, FillsShowTheColourMostOfACellHas) {
  FakePicture bar(60, 13, 0xFFFFFF);
  bar.Fill(0, 0, 34, 13, kBlue);  // 5 2/3 cells
  CellScreen screen(10, 1);
  ComposePicture(bar, 0, 0, {}, screen);
  for (int c = 0; c < 10; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(screen.at(c, 0).bg, c < 6 ? kBlue : 0xFFFFFFu);
  }
}

TEST(ComposePicture, PlacedAtItsScreenPositionOverWhatIsBeneath) {
  FakePicture p(12, 13);
  p.Text(0, 0, U"ab");
  CellScreen screen(6, 3);
  screen.Fill(0, 0, 6, 3, Cell{U'.'});
  CellMapping mapping;
  mapping.column = 1;
  mapping.originX = 6;
  ComposePicture(p, 18, 13, mapping, screen);
  EXPECT_EQ(screen.Text(), "......\n...ab.\n......\n");
}

TEST(ComposePicture, TextDrawnIntoACellKeepsThatCellRatherThanLoseItsEndToABorder) {
  FakePicture p(90, 13);
  // Four pixels into the first cell: by their middles the characters would
  // take columns 1 to 12, and the last one would cover the border there.
  p.Text(4, 0, U"abcdefghijkl");
  p.VLine(74, 0, 12);
  EXPECT_EQ(Compose(p, 15, 1, CellMapping()), "abcdefghijkl│  \n");
  // Where the first cell is taken, the text is cut and shows it.
  p.VLine(2, 0, 12);
  EXPECT_EQ(Compose(p, 15, 1, CellMapping()), "│abcdefghij…│  \n");
}

TEST(ComposePicture, SqueezedCellsKeepRunsWholeUntilALineOrTheNextText) {
  CellMapping squeezed;
  squeezed.scale = CellScale{13, 2};  // 6.5 pixels per column
  struct Case {
    const char* name;
    int lineX;           // a vertical line, -1 for none
    int secondTextX;     // a second run, -1 for none
    const char* want;
  } cases[] = {
      {"free space after the run", -1, -1, "abcdefghijkl  \n"},
      // A cut text ends in "…", so a person sees that it is cut.
      {"a line cuts the grown part", 70, -1, "abcdefghi…│   \n"},
      {"the next run cuts it", -1, 73, "abcdefghij…XY \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePicture p(91, 13);
    p.Text(0, 0, U"abcdefghijkl");  // 72 pixels: 11 columns at this scale
    if (c.lineX >= 0) p.VLine(c.lineX, 0, 12);
    if (c.secondTextX >= 0) p.Text(c.secondTextX, 0, U"XY");
    EXPECT_EQ(Compose(p, 14, 1, squeezed), c.want);
  }
}

TEST(CellMapping, MiddleOfACellMapsBackToIt) {
  CellMapping mapping;
  mapping.scale = CellScale{503, 78};
  mapping.column = 1;
  mapping.row = 2;
  mapping.originX = 40;
  mapping.originY = -7;
  for (int column = 1; column < 80; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(mapping.ColumnOf(mapping.PixelXAt(column)), column);
  }
  EXPECT_EQ(mapping.RowOf(mapping.PixelYAt(7)), 7);
}

TEST(ComposePicture, AFieldWhoseBottomEdgeSharesARowWithTheGroupLineBelowKeepsItsCorners) {
  // A group box whose bottom line (pixel row 47) lies in the same cell row
  // as the bottom edge of a field inside it (pixel row 39).
  FakePicture p(6 * 10, 13 * 4);
  p.VLine(0, 0, 47);
  p.VLine(59, 0, 47);
  p.HLine(0, 59, 47);
  p.HLine(14, 44, 13);  // the field, from the second row down
  p.HLine(14, 44, 39);
  p.VLine(14, 13, 39);
  p.VLine(44, 13, 39);
  EXPECT_EQ(Compose(p, 10, 4),
            "│        │\n"
            "│ ┌────┐ │\n"
            "│ │    │ │\n"
            "└─└────┘─┘\n");
}
