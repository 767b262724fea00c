// Drawing: memory DCs and blits, fills and edges clipped to their window.
#include <gtest/gtest.h>

#include "platform/gdi/wingdi.h"
#include "platform/windows/winuser.h"

namespace {

TEST(GdiTest, MemoryDcBlitLandsTheRightPixels) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 20, 10);
  // The bitmap selected before is kept so that it can be put back; bmp can't be deleted while it
  // is selected.
  HGDIOBJ old = SelectObject(mem, bmp);
  ASSERT_NE(old, nullptr);
  RECT all{0, 0, 20, 10};
  FillRect(mem, &all, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // The right edge is exclusive, so the block covers columns 3, 4 and 5.
  RECT block{3, 0, 6, 10};
  FillRect(mem, &block, blue);

  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP tb = CreateCompatibleBitmap(target, 10, 10);
  SelectObject(target, tb);
  FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Copy from source x = 2: the blue block lands at 1..3.
  ASSERT_TRUE(BitBlt(target, 0, 0, 8, 10, mem, 2, 0, SRCCOPY));
  // Less the source offset of 2, columns 3 to 5 land at 1 to 3, and both ends are checked. The
  // copy is 8 wide, so column 7 is its last and column 8 keeps the white laid down before.
  struct Case {
    int x;
    COLORREF expected;
  } cases[] = {{0, GetSysColor(COLOR_BTNFACE)}, {1, RGB(0, 0, 255)}, {3, RGB(0, 0, 255)},
               {4, GetSysColor(COLOR_BTNFACE)}, {7, GetSysColor(COLOR_BTNFACE)}, {8, RGB(255, 255, 255)}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x=" << c.x);
    EXPECT_EQ(GetPixel(target, c.x, 5), c.expected);
  }
  // A source reaching past its bitmap copies nothing there.
  FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The source has 20 columns, so 15 to 19 land at 0 to 4. Column 5 would need source column 20
  // and stays white.
  BitBlt(target, 0, 0, 10, 10, mem, 15, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(target, 4, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(target, 5, 0), RGB(255, 255, 255));

  SelectObject(mem, old);
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteObject(blue);
  DeleteDC(mem);
  DeleteDC(target);
  DeleteObject(tb);
}

TEST(GdiTest, SelectedBitmapCannotBeDeleted) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 4, 4);
  HGDIOBJ old = SelectObject(mem, bmp);
  // The refusal must leave the bitmap intact, since the same delete has to succeed once it is no
  // longer selected.
  EXPECT_FALSE(DeleteObject(bmp));
  SelectObject(mem, old);
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteDC(mem);
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST(GdiTest, FillRectAndDrawEdgeClipToTheWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = u"GdiClip";
  RegisterClass(&wc);
  HWND top = CreateWindowEx(0, u"GdiClip", u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowEx(0, u"GdiClip", u"", WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, top, nullptr, nullptr, nullptr);
  HDC topDc = GetDC(top);
  RECT all{0, 0, 40, 30};
  FillRect(topDc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HDC dc = GetDC(child);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Reaches far past the child on each side, so whatever stays white around it was saved by
  // clipping.
  RECT huge{-100, -100, 100, 100};
  FillRect(dc, &huge, red);
  // The sides of this edge lie at -5 and 14, outside the child's 0 to 9, so none of it may show
  // and the corners stay red.
  RECT edge{-5, -5, 15, 15};
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  // Points are in the top window's coordinates. The child starts at (10, 10) and is 10 wide and
  // high, so it covers 10 to 19; 9 and 20 are the first points outside.
  struct Case {
    int x, y;
    COLORREF expected;
  } cases[] = {{9, 9, RGB(255, 255, 255)},  {10, 10, RGB(255, 0, 0)}, {19, 19, RGB(255, 0, 0)},
               {20, 20, RGB(255, 255, 255)}, {20, 15, RGB(255, 255, 255)}, {5, 15, RGB(255, 255, 255)}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Reads through the parent's DC what was drawn through the child's, so both must reach the
    // same picture at the right offset.
    EXPECT_EQ(GetPixel(topDc, c.x, c.y), c.expected);
  }
  // Inside the child, the edge drawn partly outside shows only its inside part.
  RECT visibleEdge{0, 0, 8, 8};
  DrawEdge(dc, &visibleEdge, BDR_SUNKENOUTER, BF_RECT);
  // A sunken edge is dark at the top left and light at the bottom right. With exclusive bounds of
  // 8, the last pixel is (7, 7).
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, 7, 7), GetSysColor(COLOR_BTNHIGHLIGHT));
  ReleaseDC(child, dc);
  ReleaseDC(top, topDc);
  DeleteObject(red);
  // Destroying the parent takes the child with it.
  DestroyWindow(top);
}

TEST(GdiTest, TextExtentsFollowTheFixedMetric) {
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE s{};
  ASSERT_TRUE(GetTextExtentPoint32(dc, u"Cancel", 6, &s));
  // Six characters of 6 pixels each make 36; a line is 13 high.
  EXPECT_EQ(s.cx, 36);
  EXPECT_EQ(s.cy, 13);
  // 60 pixels hold ten characters: "one two" fits, "three" would make it 13 long and wraps, and
  // "three four" fills the second line exactly. Two lines of 13 give 26.
  RECT r{0, 0, 60, 0};
  DrawText(dc, u"one two three four", -1, &r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(r.bottom, 26);  // wraps onto two lines of ten cells
  DeleteDC(dc);
}

}  // namespace
