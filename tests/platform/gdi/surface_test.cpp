// The picture's pixels: colour and line marks in the pixel, characters
// beside it, each wiped by whatever paints over its pixel.
#include "platform/gdi/surface.h"

#include <gtest/gtest.h>

#include "platform/gdi/wingdi.h"

namespace {

using gdi::Glyph;
using gdi::Surface;

constexpr COLORREF kFace = RGB(192, 192, 192);

TEST(Surface, ACharacterLastsUntilItsPixelIsPaintedOver) {
  struct Case {
    const char* what;
    void (*paint)(Surface&);
    bool kept;
    COLORREF color;
  } cases[] = {
      {"nothing", [](Surface&) {}, true, kFace},
      {"a fill beside it", [](Surface& s) { s.Fill(3, 0, 8, 8, RGB(0, 0, 128)); }, true, kFace},
      {"a fill over it", [](Surface& s) { s.Fill(0, 0, 3, 3, RGB(0, 0, 128)); }, false, RGB(0, 0, 128)},
      {"a line through it", [](Surface& s) { s.Paint(2, 2, RGB(0, 0, 0), gdi::kLineVertical); }, false, RGB(0, 0, 0)},
      {"marks cleared", [](Surface& s) { s.ClearMarks(2, 2); }, false, kFace},
      {"another character", [](Surface& s) { s.PutGlyph(2, 2, Glyph{u'b', RGB(255, 0, 0)}); }, true, kFace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(8, 8, kFace);
    s.Paint(2, 2, kFace, gdi::kLineHorizontal);
    s.PutGlyph(2, 2, Glyph{u'a', RGB(0, 0, 255)});
    EXPECT_EQ(s.Lines(2, 2), gdi::kLineHorizontal) << "a character keeps the marks beneath it";
    c.paint(s);
    EXPECT_EQ(s.GlyphAt(2, 2).ch != 0, c.kept);
    EXPECT_EQ(s.Color(2, 2), c.color);
    EXPECT_EQ(s.GlyphAt(3, 2).ch, 0);
  }
}

TEST(Surface, CharactersOutliveManyRepaintsElsewhere) {
  // Text redrawn at ever new places (a scrolling edit) leaves its old
  // characters wiped; the ones still shown keep reading right.
  Surface s(600, 40, kFace);
  s.PutGlyph(0, 0, Glyph{u'K', RGB(1, 2, 3)});
  int x = 0, y = 0;
  for (int round = 0; round < 2000; ++round) {
    if (round > 0) s.Fill(x, y, x + 6, y + 13, kFace);
    x = 6 + round % 590;
    y = 13 + round % 20;
    s.PutGlyph(x, y, Glyph{static_cast<char16_t>(u'a' + round % 26), RGB(0, 0, 0)});
  }
  EXPECT_EQ(s.GlyphAt(6 + 1998 % 590, 13 + 1998 % 20).ch, 0);
  EXPECT_EQ(s.GlyphAt(0, 0).ch, u'K');
  EXPECT_EQ(s.GlyphAt(0, 0).textColor, RGB(1, 2, 3));
  EXPECT_EQ(s.GlyphAt(6 + 1999 % 590, 13 + 1999 % 20).ch, u'a' + 1999 % 26);
}

TEST(Surface, ResizeAndCopyCarryCharactersWithTheirPixels) {
  Surface s(10, 10, kFace);
  s.PutGlyph(1, 1, Glyph{u'x', RGB(0, 0, 0)});
  s.PutGlyph(8, 8, Glyph{u'y', RGB(0, 0, 0)});
  s.Resize(12, 5, RGB(255, 255, 255));
  EXPECT_EQ(s.GlyphAt(1, 1).ch, u'x');
  EXPECT_EQ(s.Color(11, 4), RGB(255, 255, 255));
  s.Resize(10, 10, kFace);
  EXPECT_EQ(s.GlyphAt(8, 8).ch, 0) << "cut off by the smaller size";

  // Copied clipped to both surfaces: the source's (0, 0) would land at
  // (-1, -1), so its (1, 1) lands on (0, 0).
  Surface target(4, 4, RGB(255, 255, 255));
  target.PutGlyph(3, 3, Glyph{u'z', RGB(0, 0, 0)});
  target.PutGlyph(1, 1, Glyph{u'w', RGB(0, 0, 0)});
  target.CopyFrom(s, 0, 0, 3, 3, -1, -1);
  EXPECT_EQ(target.GlyphAt(0, 0).ch, u'x');
  EXPECT_EQ(target.GlyphAt(1, 1).ch, 0) << "copied over";
  EXPECT_EQ(target.Color(1, 1), kFace);
  EXPECT_EQ(target.GlyphAt(3, 3).ch, u'z') << "outside the copied rectangle";
  EXPECT_EQ(target.Color(3, 3), RGB(255, 255, 255));
}

TEST(Surface, APictureOfManyColoursKeepsEveryPixelWhenItsPixelsWiden) {
  // One-byte pixels hold 32 colours; the 33rd turns them to 4 bytes.
  Surface s(40, 3, kFace);
  s.PutGlyph(0, 2, Glyph{u'g', RGB(9, 9, 9)});
  s.Paint(1, 2, RGB(1, 1, 1), gdi::kLineVertical);
  for (int x = 0; x < 40; ++x) {
    EXPECT_EQ(s.wide(), x >= 31) << "x=" << x;  // the face is the first colour
    s.Paint(x, 0, RGB(x, 100, 200), gdi::kLineHorizontal);
  }
  s.Fill(0, 1, 40, 2, RGB(7, 7, 7));
  s.Resize(41, 3, RGB(8, 8, 8));
  for (int x = 0; x < 40; ++x) {
    SCOPED_TRACE(testing::Message() << "x=" << x);
    EXPECT_EQ(s.Color(x, 0), RGB(x, 100, 200));
    EXPECT_EQ(s.Lines(x, 0), gdi::kLineHorizontal);
    EXPECT_EQ(s.Color(x, 1), RGB(7, 7, 7));
  }
  EXPECT_EQ(s.Color(40, 0), RGB(8, 8, 8));
  EXPECT_EQ(s.GlyphAt(0, 2).ch, u'g');
  EXPECT_EQ(s.GlyphAt(0, 2).textColor, RGB(9, 9, 9));
  EXPECT_EQ(s.Color(0, 2), kFace);
  EXPECT_EQ(s.Lines(1, 2), gdi::kLineVertical);
  EXPECT_EQ(s.Color(1, 2), RGB(1, 1, 1));

  // Copies between the two kinds carry colours, marks and characters.
  Surface narrow(4, 4, kFace);
  narrow.CopyFrom(s, 0, 0, 2, 3, 0, 0);
  EXPECT_TRUE(narrow.wide() == false);
  EXPECT_EQ(narrow.Color(1, 0), RGB(1, 100, 200));
  EXPECT_EQ(narrow.GlyphAt(0, 2).ch, u'g');
  EXPECT_EQ(narrow.Lines(1, 2), gdi::kLineVertical);
  s.Fill(0, 0, 41, 3, kFace);
  s.CopyFrom(narrow, 0, 0, 4, 4, 10, 0);
  EXPECT_EQ(s.GlyphAt(10, 2).ch, u'g');
  EXPECT_EQ(s.Color(11, 0), RGB(1, 100, 200));
}

TEST(Surface, AnOverlappingBlitWithinOneBitmapCopiesTheOldPixels) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 2);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 40, 2};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  for (int x = 0; x < 10; ++x) SetPixel(dc, x, 0, RGB(x, 0, 0));
  // To the right by 3, over its own source: each pixel lands as it was.
  ASSERT_TRUE(BitBlt(dc, 3, 0, 10, 1, dc, 0, 0, SRCCOPY));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(GetPixel(dc, x + 3, 0), RGB(x, 0, 0)) << "x=" << x;
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(2, 0, 0));
  EXPECT_EQ(GetPixel(dc, 13, 0), GetSysColor(COLOR_BTNFACE));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
