#include "platform/terminal_display/screen_composer.h"

#include <gtest/gtest.h>

#include "platform/terminal_display/surface_picture.h"
#include "platform/terminal_display/terminal_display.h"

namespace {

// A frame of windows, each a filled rectangle holding a word, over the
// desktop's colour (RGB(0, 128, 128)).
class Screen {
 public:
  RECT Window(int x, int y, int w, int h, const char* word, COLORREF color = RGB(192, 192, 192)) {
    auto surface = std::make_shared<gdi::Surface>(w, h, color);
    for (int k = 0; word[k]; ++k) surface->PutGlyph(6 * k, 0, gdi::Glyph{static_cast<char16_t>(word[k]), RGB(0, 0, 0)});
    RECT r{x, y, x + w, y + h};
    frame_.windows.push_back(display::FrameWindow{nullptr, r, false, surface});
    return r;
  }
  // A frame drawn as edges leave it: line marks around the window's edge.
  void Frame(const RECT& r) {
    gdi::Surface& s = *frame_.windows.back().surface;
    int w = r.right - r.left, h = r.bottom - r.top;
    for (int x = 0; x < w; ++x) {
      s.Paint(x, 0, RGB(0, 0, 0), gdi::kLineHorizontal);
      s.Paint(x, h - 1, RGB(0, 0, 0), gdi::kLineHorizontal);
    }
    for (int y = 0; y < h; ++y) {
      s.Paint(0, y, RGB(0, 0, 0), gdi::kLineVertical);
      s.Paint(w - 1, y, RGB(0, 0, 0), gdi::kLineVertical);
    }
  }
  // A horizontal rule across the newest window at pixel row `y`.
  void Rule(int y) {
    gdi::Surface& s = *frame_.windows.back().surface;
    for (int x = 0; x < s.width(); ++x) s.Paint(x, y, RGB(0, 0, 0), gdi::kLineHorizontal);
  }
  display::Frame& frame() { return frame_; }

 private:
  display::Frame frame_;
};

}  // namespace

TEST(ComposeScreen, WindowsKeepTheirPlacesAndAreCentredTogether) {
  Screen screen;
  screen.Window(12, 13, 48, 39, "Dlg");                         // 8 x 3 cells
  screen.Window(84, 26, 24, 13, "Box", RGB(255, 255, 255));  // 4 x 1 cells, 4 cells right of it
  CellScreen cells(20, 5);
  ComposedScreen layout = ComposeScreen(screen.frame(), cells);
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

TEST(ComposeScreen, AWindowReachingPastTheScreenShowsWhole) {
  // A window left at x = 70 by a wider screen.
  Screen screen;
  screen.Window(70, 0, 60, 26, "Dialog");
  CellScreen cells(12, 4);
  ComposedScreen layout = ComposeScreen(screen.frame(), cells);
  ASSERT_TRUE(layout.fits);
  EXPECT_EQ(TrimmedText(cells), "\n Dialog\n\n\n");
  EXPECT_EQ(cells.at(10, 2).bg, 0xC0C0C0u);
  EXPECT_EQ(layout.mapping.PixelXAt(1), 70 + 2);
}

TEST(ComposeScreen, TheTopWindowShowsWhereWindowsOverlapAndAnUnpaintedOneShowsItsFace) {
  Screen screen;
  screen.Window(0, 0, 60, 26, "Under", RGB(255, 255, 255));
  screen.Window(24, 0, 36, 13, "", RGB(0, 0, 128));
  // Shown but not painted yet: no picture, the plain face of a new window.
  screen.frame().windows.push_back(display::FrameWindow{nullptr, RECT{0, 26, 30, 39}, false, nullptr});
  CellScreen cells(10, 3);
  ASSERT_TRUE(ComposeScreen(screen.frame(), cells).fits);
  EXPECT_EQ(TrimmedText(cells), "Unde\n\n\n") << "the top window covers the word's end";
  EXPECT_EQ(cells.at(3, 1).bg, 0xFFFFFFu);
  EXPECT_EQ(cells.at(4, 0).bg, 0x000080u);
  EXPECT_EQ(cells.at(2, 2).bg, SurfacePicture::ToRgb(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(cells.at(7, 2).bg, kDefaultColor);
}

TEST(ComposeScreen, AWindowOverAnotherCoversItsWholeRectangleAndItsLinesJoinOnlyItsOwn) {
  Screen screen;
  screen.Window(0, 0, 120, 78, "");  // 20 x 6 cells
  screen.Rule(32);                    // a rule through row 2, under the box's left and right borders
  screen.Rule(45);                    // and one through row 3
  // The box starts 2 pixels into cell (3, 1): it is drawn from that cell,
  // on cells of its own.
  RECT box = screen.Window(20, 15, 60, 39, "");
  screen.Frame(box);
  CellScreen cells(20, 6);
  ComposedScreen layout = ComposeScreen(screen.frame(), cells);
  ASSERT_TRUE(layout.fits);
  EXPECT_EQ(TrimmedText(cells),
            "\n"
            "   ┌────────┐\n"
            "───│        │───────\n"
            "───└────────┘───────\n"
            "\n"
            "\n");
  // A click in the box lands on the box's own pixels.
  EXPECT_EQ(layout.mapping.PixelXAt(3), 3 * 6 + 2);
  EXPECT_EQ(layout.MappingAt(3, 1).PixelXAt(3), 20 + 2);
  EXPECT_EQ(layout.MappingAt(3, 1).PixelYAt(1), 15 + 6);
  EXPECT_EQ(layout.MappingAt(0, 1).PixelXAt(0), 2);
}

TEST(ComposeScreen, ATerminalTooSmallForTheWindowsSaysSo) {
  Screen screen;
  screen.Window(0, 0, 515, 295, "Dlg");
  CellScreen cells(60, 20);
  ComposedScreen layout = ComposeScreen(screen.frame(), cells);
  EXPECT_FALSE(layout.fits);
  EXPECT_NE(TrimmedText(cells).find("needs at least 80 x 23"), std::string::npos) << TrimmedText(cells);
  // Reaching past the screen's edge does not make a window fit.
  Screen narrow;
  narrow.Window(0, 0, 390, 260, "Dlg");
  narrow.frame().windows[0].rect.right = 515;
  EXPECT_FALSE(ComposeScreen(narrow.frame(), cells).fits);
}

TEST(TerminalDisplay, ShowsTheBusyMarkWhileTheWaitCursorIsSet) {
  Screen screen;
  screen.Window(0, 0, 60, 26, "Dlg");
  display::Frame& frame = screen.frame();
  display::TerminalDisplay terminal;
  EXPECT_EQ(terminal.Compose(frame, 30, 6).RowText(5).find("busy"), std::string::npos);
  frame.waitCursor = true;
  const CellScreen& cells = terminal.Compose(frame, 30, 6);
  EXPECT_NE(cells.RowText(5).find("busy"), std::string::npos) << cells.Text();
  EXPECT_EQ(terminal.cursorColumn(), -1);
}
