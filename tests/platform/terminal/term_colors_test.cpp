/*
 * Checks NearestPaletteColor against a table of RGB values and palette sizes, with -1 as the
 * answer for two colours.
 */
#include "platform/terminal/term_colors.h"

#include <gtest/gtest.h>

TEST(NearestPaletteColor, DialogColoursOnCommonPalettes) {
  struct Case {
    uint32_t rgb;
    // The 256-colour answers all lie at 16 or above, since the first sixteen entries are commonly
    // redefined by the user.
    int colors, want;
  } cases[] = {
      {0x000000, 8, 0},     {0xFFFFFF, 8, 7},     {0xC0C0C0, 8, 7},      {0x000080, 8, 4},
      {0x0000FF, 16, 12},   {0x808080, 16, 8},    {0xFFFFFF, 16, 15},    {0x000000, 256, 16},
      {0xFFFFFF, 256, 231}, {0x0000FF, 256, 21},  {0xC0C0C0, 256, 250},  {0x808080, 256, 244},
      {0x123456, 2, -1},
      {0x808080, 8, 7},     {0x404040, 8, 0},     {0x000080, 16, 4},     {0xDFDFDF, 16, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rgb << std::dec << " with " << c.colors);
    EXPECT_EQ(NearestPaletteColor(c.rgb, c.colors), c.want);
  }
}
