/*
 * Checks conversion between Windows-1252 bytes, UTF-16 and UTF-8, along with the parsing of
 * decimal text. Bytes from 0x80 up are converted to wide text and back, while characters with no
 * byte of their own are checked in one direction, since their replacement cannot be undone. The
 * Win32-style calls are tested separately for the sizes they return. The tests share no state.
 */
#include "platform/base/codepage.h"

#include <gtest/gtest.h>

#include "platform/base/cstring.h"

TEST(Windows1252, HighControlRangeMapsBothWays) {
  // Indexed by the byte minus 0x80. Bytes 81, 8D, 8F, 90 and 9D have no character in the code page
  // and map to the control code of the same value, which keeps the round trip exact.
  const char16_t expected[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  for (int b = 0x80; b <= 0x9F; ++b) {
    SCOPED_TRACE(b);
    std::string byte(1, static_cast<char>(b));
    std::u16string wide = AnsiToWide(byte);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0], expected[b - 0x80]);
    EXPECT_EQ(WideToAnsi(wide), byte);
  }
}

TEST(Windows1252, LatinOneRangeIsIdentity) {
  for (int b = 0xA0; b <= 0xFF; ++b) {
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(AnsiToWide(byte), std::u16string(1, static_cast<char16_t>(b)));
    EXPECT_EQ(WideToAnsi(std::u16string(1, static_cast<char16_t>(b))), byte);
  }
}

TEST(Windows1252, UnmappableBecomesQuestionMarkPerCodePoint) {
  EXPECT_EQ(WideToAnsi(u"a\u0100b"), "a?b");
  EXPECT_EQ(WideToAnsi(u"\u4E2D\u6587"), "??");
  EXPECT_EQ(WideToAnsi(u"x\U0001F600y"), "x?y");  // a surrogate pair is one character
  EXPECT_EQ(WideToAnsi(u"\u20AC"), "\x80");
}

TEST(Windows1252, Win32FormsReportSizesAndDefaultUse) {
  const WCHAR* text = u"h\u00E9\u0100";
  // A length of -1 includes the terminator: h, é, "?" and the zero make 4. With no buffer the call
  // only measures.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);
  char out[8] = {};
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, &used), 4);
  EXPECT_STREQ(out, "h\xE9?");
  EXPECT_TRUE(used);
  // Two bytes cannot hold the four needed, and the call reports that as 0.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 2, nullptr, nullptr), 0);
  WCHAR wide[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80z", -1, wide, 8), 3);
  EXPECT_EQ(std::u16string(wide), u"\u20ACz");
}

TEST(Utf8, RoundTripsAndReplacesBrokenInput) {
  std::u16string text = u"a\u00E9\u20AC\U0001F600";
  EXPECT_EQ(WideToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  EXPECT_EQ(Utf8ToWide("a\xC3"), u"a\uFFFD");          // truncated sequence
  EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(Utf8ToWide("\xFF" "b"), u"\uFFFDb");
  EXPECT_EQ(WideToUtf8(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");  // lone surrogate
}

TEST(DecimalText, WtoiStopsAtFirstNonDigit) {
  EXPECT_EQ(_wtoi(u"  42abc"), 42);
  EXPECT_EQ(_wtoi(u"-17"), -17);
  EXPECT_EQ(_wtoi(u"x1"), 0);
  EXPECT_EQ(_wtoi(u""), 0);
  // A value too large for an int stops at the maximum and does not wrap round.
  EXPECT_EQ(_wtoi(u"99999999999"), 2147483647);
}
