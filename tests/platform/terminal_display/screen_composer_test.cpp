#include "platform/terminal_display/screen_composer.h"

#include <gtest/gtest.h>

#include "platform/terminal_display/terminal_display.h"

namespace {

// A screen surface with windows drawn as filled rectangles holding a word.
class Screen {
 public:
  Screen(int width, int height) : surface_(width, height, RGB(0, 128, 128)) {}
  RECT Window(int x, int y, int w, int h, const char* word, COLORREF color = RGB(192, 192, 192)) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) surface_.at(i, j) = gdi::Pixel{color, 0, 0, 0};
    for (int k = 0; word[k]; ++k) {
      surface_.at(x + 6 * k, y).ch = static_cast<char16_t>(word[k]);
      surface_.at(x + 6 * k, y).textColor = RGB(0, 0, 0);
    }
    return RECT{x, y, x + w, y + h};
  }
  const gdi::Surface& surface() const { return surface_; }

 private:
  gdi::Surface surface_;
};

}  // namespace

TEST(ComposeScreen, WindowsKeepTheirPlacesAndAreCentredTogether) {
  Screen screen(200, 100);
  RECT dialog = screen.Window(12, 13, 48, 39, "Dlg");    // 8 x 3 cells
  RECT box = screen.Window(84, 26, 24, 13, "Box", RGB(255, 255, 255));  // 4 x 1 cells, 4 cells right of it
  CellScreen cells(20, 5);
  ComposedScreen layout = ComposeScreen(screen.surface(), POINT{0, 0}, {dialog, box}, cells);
  ASSERT_TRUE(layout.fits);
  // 16 cells wide, 3 high: two columns and one row of margin on each side.
  EXPECT_EQ(TrimmedText(cells),
            "\n"
            "  Dlg\n"
            "              Box\n"
            "\n"
            "\n");
  EXPECT_EQ(cells.at(2, 3).bg, 0xC0C0C0u);
  EXPECT_EQ(cells.at(14, 2).bg, 0xFFFFFFu);
  // The desktop between the windows is not shown.
  EXPECT_EQ(cells.at(11, 2).bg, kDefaultColor);
  // Clicks map back onto the windows' pixels.
  EXPECT_EQ(layout.mapping.PixelXAt(2), 12 + 2);
  EXPECT_EQ(layout.mapping.PixelYAt(2), 26 + 6);
}

TEST(ComposeScreen, ASurfaceReachingPastTheScreenShowsItsWindowsWhole) {
  // A window left at x = 70 by a wider screen, on a surface that starts at
  // screen pixel (-20, -10) and reaches as far right as the window does.
  Screen screen(150, 60);
  RECT dialog = screen.Window(90, 10, 60, 26, "Dialog");
  OffsetRect(&dialog, -20, -10);
  CellScreen cells(12, 4);
  ComposedScreen layout = ComposeScreen(screen.surface(), POINT{-20, -10}, {dialog}, cells);
  ASSERT_TRUE(layout.fits);
  EXPECT_EQ(TrimmedText(cells), "\n Dialog\n\n\n");
  EXPECT_EQ(cells.at(10, 2).bg, 0xC0C0C0u);
  EXPECT_EQ(layout.mapping.PixelXAt(1), 70 + 2);
}

TEST(ComposeScreen, ATerminalTooSmallForTheWindowsSaysSo) {
  Screen screen(600, 300);
  RECT dialog = screen.Window(0, 0, 515, 295, "Dlg");
  CellScreen cells(60, 20);
  ComposedScreen layout = ComposeScreen(screen.surface(), POINT{0, 0}, {dialog}, cells);
  EXPECT_FALSE(layout.fits);
  EXPECT_NE(TrimmedText(cells).find("needs at least 80 x 23"), std::string::npos) << TrimmedText(cells);
  // Reaching past the screen's edge does not make a window fit.
  Screen narrow(390, 260);
  RECT cut = narrow.Window(0, 0, 390, 260, "Dlg");
  cut.right = 515;
  EXPECT_FALSE(ComposeScreen(narrow.surface(), POINT{0, 0}, {cut}, cells).fits);
}

TEST(TerminalDisplay, ShowsTheBusyMarkWhileTheWaitCursorIsSet) {
  Screen screen(200, 100);
  display::Frame frame;
  frame.windows.push_back(display::FrameWindow{nullptr, screen.Window(0, 0, 60, 26, "Dlg"), false});
  display::TerminalDisplay terminal;
  EXPECT_EQ(terminal.Compose(screen.surface(), frame, 30, 6).RowText(5).find("busy"), std::string::npos);
  frame.waitCursor = true;
  const CellScreen& cells = terminal.Compose(screen.surface(), frame, 30, 6);
  EXPECT_NE(cells.RowText(5).find("busy"), std::string::npos) << cells.Text();
  EXPECT_EQ(terminal.cursorColumn(), -1);
}
