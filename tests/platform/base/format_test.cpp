/*
 * Checks the printf-style formatter that builds wide strings, comparing its results as UTF-8.
 * Integer cases sit in a table, and strings, malformed formats and floating-point values have
 * tests of their own. Formats that do not fit their arguments still have a defined result here, so
 * callers may rely on it.
 */
#include "platform/base/format.h"

#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "platform/base/cstring.h"

namespace {
std::string U8(const std::u16string& s) { return WideToUtf8(s); }
}  // namespace

TEST(Format, Integers) {
  // Precision applies before width: -5 under "%8.3d" becomes -005 and is then padded to eight
  // places. Width is only a minimum, so 2147483647 is printed whole under "%6d".
  struct Case {
    std::u16string got;
    const char* want;
  } cases[] = {
      {FormatWide(u"%d", 42), "42"},
      {FormatWide(u"%d", -42), "-42"},
      {FormatWide(u"%5d|%-5d|%05d", 7, 7, -7), "    7|7    |-0007"},
      {FormatWide(u"%+d % d", 5, 5), "+5  5"},
      {FormatWide(u"%u", -1), "4294967295"},
      {FormatWide(u"%X %x", 0xBEEFu, 255), "BEEF ff"},
      {FormatWide(u"%08X", -2), "FFFFFFFE"},
      {FormatWide(u"%o %#o", 8, 8), "10 010"},
      {FormatWide(u"%#x", 26), "0x1a"},
      {FormatWide(u"%.3d", 5), "005"},
      {FormatWide(u"%8.3d", -5), "    -005"},
      {FormatWide(u"%I64d", -5000000000LL), "-5000000000"},
      {FormatWide(u"%lld", 1LL << 40), "1099511627776"},
      {FormatWide(u"%6d", 2147483647), "2147483647"},
      {FormatWide(u"%*d", 4, 3), "   3"},
      {FormatWide(u"%2d.%2d.%d", 5, 12, 2026), " 5.12.2026"},
      {FormatWide(u"[%8d](%6d)", -123, 45), "[    -123](    45)"},
      {FormatWide(u"%d%%", 50), "50%"},
      {FormatWide(u"%c%c", u'o', 'k'), "ok"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(U8(cases[i].got), cases[i].want);
  }
}

TEST(Format, StringsWidthsAndPrecision) {
  CString name(u"abc");
  EXPECT_EQ(U8(FormatWide(u"<%s>", name)), "<abc>");
  EXPECT_EQ(U8(FormatWide(u"<%5s|%-5s>", u"ab", u"ab")), "<   ab|ab   >");
  EXPECT_EQ(U8(FormatWide(u"<%.2s>", u"abcdef")), "<ab>");
  EXPECT_EQ(U8(FormatWide(u"<%S>", "n\xE9")), "<n\xC3\xA9>");  // narrow text widened from 1252
  // A null string pointer prints as "(null)".
  EXPECT_EQ(U8(FormatWide(u"<%s>", static_cast<const char16_t*>(nullptr))), "<(null)>");
  EXPECT_EQ(U8(FormatWide(u"%s, [%8d](%6d): %s", u"a", 1, -2, u"b")), "a, [       1](    -2): b");
}

TEST(Format, MissingArgumentsAndStrayPercentAreHarmless) {
  // Absent arguments read as zero or null, a lone percent at the end is dropped, and an unknown
  // conversion is copied through.
  EXPECT_EQ(U8(FormatWide(u"%d %s")), "0 (null)");
  EXPECT_EQ(U8(FormatWide(u"100%")), "100");
  EXPECT_EQ(U8(FormatWide(u"%q", 1)), "%q");
}

TEST(Format, Floating) {
  EXPECT_EQ(U8(FormatWide(u"%.2f", 3.14159)), "3.14");
  // 2.25 is exact in binary, so one decimal is a true tie, and it goes to the even digit.
  EXPECT_EQ(U8(FormatWide(u"%8.1f|", -2.25)), "    -2.2|");
}
