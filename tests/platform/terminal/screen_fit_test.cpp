#include "platform/terminal/screen_fit.h"

#include <gtest/gtest.h>

namespace {

// The configuration dialog: 335 x 170 dialog units at 6 x 13 pixels per
// average character is 502 x 276 client pixels (x * 6 / 4, y * 13 / 8); with
// a 6-pixel frame on each side, a 13-pixel caption and a 6-pixel bottom
// frame the window is 514 x 295 pixels.
constexpr int kDialogWidth = 514;
constexpr int kDialogHeight = 295;

}  // namespace

TEST(FitToTerminal, ConfigurationDialogAtFullScale) {
  CellFit fit = FitToTerminal(kDialogWidth, kDialogHeight, 0, 0, 86, 24);
  ASSERT_TRUE(fit.fits);
  EXPECT_FALSE(fit.scale.squeezed());
  EXPECT_EQ(fit.scale.ColumnsFor(kDialogWidth), 86);  // 85.7 columns
  EXPECT_EQ(fit.scale.RowsFor(kDialogHeight), 23);    // 22.7 rows
  EXPECT_EQ(fit.minColumns, 80);                      // 514 / 6.5 = 79.1
  EXPECT_EQ(fit.minRows, 23);
  EXPECT_EQ(FitToTerminal(kDialogWidth, kDialogHeight, 0, 0, 200, 60).scale, CellScale());
  // Cells drawn around the content count as well.
  EXPECT_EQ(FitToTerminal(kDialogWidth, kDialogHeight, 2, 2, 86, 24).minColumns, 82);
}

TEST(FitToTerminal, NarrowerTerminalsSqueezeUpToSixAndAHalfPixels) {
  struct Case {
    int columns, rows;
    bool fits;
  } cases[] = {{85, 24, true}, {80, 24, true}, {80, 23, true}, {79, 24, false}, {86, 22, false}, {40, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    CellFit fit = FitToTerminal(kDialogWidth, kDialogHeight, 0, 0, c.columns, c.rows);
    EXPECT_EQ(fit.fits, c.fits);
    if (!fit.fits) continue;
    EXPECT_TRUE(fit.scale.squeezed());
    // Every column is used and the last pixel is in the last one.
    EXPECT_EQ(fit.scale.ColumnsFor(kDialogWidth), c.columns);
    EXPECT_EQ(fit.scale.Column(kDialogWidth - 1), c.columns - 1);
    EXPECT_LE(fit.scale.num * 2, fit.scale.den * 13);
  }
}

TEST(CellScale, ColumnsAndPixelsMapBothWays) {
  CellScale full;
  EXPECT_EQ(full.Column(0), 0);
  EXPECT_EQ(full.Column(5), 0);
  EXPECT_EQ(full.Column(6), 1);
  EXPECT_EQ(full.Column(-1), -1);
  EXPECT_EQ(full.Row(12), 0);
  EXPECT_EQ(full.Row(13), 1);
  CellScale squeezed{503, 78};
  for (int column = -3; column < 90; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(squeezed.Column(squeezed.PixelX(column)), column);
    EXPECT_EQ(squeezed.Column(squeezed.PixelX(column + 1) - 1), column);
  }
}

TEST(TooSmallNotice, SaysSoInPlainWordsWithinTheScreen) {
  CellScreen screen(30, 8);
  screen.PutText(0, 0, "garbage garbage garbage", CellStyle());
  DrawTooSmallNotice(screen, 80, 24);
  std::string words;
  for (int r = 0; r < screen.rows(); ++r) {
    std::string row = screen.RowText(r);
    size_t first = row.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    words += row.substr(first, row.find_last_not_of(' ') - first + 1) + " ";
  }
  EXPECT_EQ(words, TooSmallMessage(30, 8, 80, 24) + " ");
  EXPECT_NE(words.find("30 x 8"), std::string::npos);
  EXPECT_NE(words.find("80 x 24"), std::string::npos);
  EXPECT_NE(words.find("press Escape to cancel"), std::string::npos);
}
