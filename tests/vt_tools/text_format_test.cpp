/*
 * Pins the exact text and return values of number and date formatting, written to caller-supplied
 * buffers or to a CString. Most checks are table rows of input and expected text. The buffer tests
 * first fill the array with '#', so a '#' that is still there proves that nothing was written at
 * that place. FormatFixed and CutDecimals answer 1 or 0, while FormatDateText returns the number
 * of characters copied, including the terminator.
 */
#include "vt_tools/text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The size passed is that of the array. A refused number is reported together with x, but
// EXPECT_EQ does not stop the helper, so the text is compared as well.
CString Fixed(double x, unsigned n) {
  WCHAR out[64];
  EXPECT_EQ(FormatFixed(x, out, n, 64), 1) << x;
  return CString(out);
}

}  // namespace

// Ties go towards positive infinity, not away from zero: 2.5 gives 3 but -2.5 gives -2. Decimals
// are handled by scaling: 1.25 becomes 12.5, then 13, then 1.3, and -1.25 becomes -12.5, then -12,
// then -1.2. A negative n rounds to the left of the point, so 123.456 with -1 gives 120.
TEST(TextFormat, Rounding) {
  struct Case {
    double x;
    int n;
    double expected;
  } cases[] = {
      {2.5, 0, 3}, {-2.5, 0, -2}, {2.4999, 0, 2}, {-2.51, 0, -3}, {1.005, 1, 1.0}, {1.25, 1, 1.3},
      {-1.25, 1, -1.2}, {123.456, -1, 120}, {-0.4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " n " << c.n);
    // Compared with a small tolerance, because a result such as 1.3 has no exact binary form and
    // scaling back may miss the nearest double.
    EXPECT_DOUBLE_EQ(RoundToDecimals(c.x, c.n), c.expected);
  }
  EXPECT_EQ(RoundHalfUp(0.5), 1.0);
  EXPECT_EQ(RoundHalfUp(-0.5), 0.0);
}

// Rounding follows the same half-up rule, so 0.125 gives 0.13, and a negative number that rounds
// to zero prints without a minus sign. Between 1e20 and 1e21 the output changes from plain digits
// to the general form. The final 1 of the 17 decimals of 1.0 / 3 belongs to the stored double.
TEST(TextFormat, FormatFixed) {
  struct Case {
    double x;
    unsigned n;
    const char16_t* expected;
  } cases[] = {
      {3.14159, 2, u"3.14"},
      {3.14159, 0, u"3"},  // formatted with one decimal, then the separator goes
      {2.5, 0, u"3"},
      {-2.5, 0, u"-2"},
      {0.125, 2, u"0.13"},
      {-0.4, 0, u"0"},
      {7, 3, u"7.000"},
      {123456789012.5, 0, u"123456789013"},
      {1e20, 1, u"100000000000000000000.0"},
      {1e21, 2, u"1e+21"},  // general form whatever n is
      {-1e21, 0, u"-1e+21"},
      {1.0 / 3, 17, u"0.33333333333333331"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " n " << c.n);
    EXPECT_EQ(Fixed(c.x, c.n), c.expected);
  }
}

TEST(TextFormat, FormatFixedKeepsToItsBuffer) {
  WCHAR out[8];
  for (WCHAR& ch : out) ch = u'#';
  EXPECT_EQ(FormatFixed(3.14159, out, 2, 5), 1);  // "3.14" and the terminator fit exactly
  EXPECT_EQ(CString(out), u"3.14");
  for (WCHAR& ch : out) ch = u'#';
  // "123456.50" needs ten characters with its terminator and only six are allowed. The call must
  // fail and leave an empty string, not a truncated number that could pass for a real one.
  EXPECT_EQ(FormatFixed(123456.5, out, 2, 6), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], u'#');
  EXPECT_EQ(FormatFixed(1.0, out, 100, 8), 0);
  EXPECT_EQ(FormatFixed(1.0, nullptr, 2, 8), 0);
  EXPECT_EQ(FormatFixed(1.0, nullptr, 2), 0);
  // The form without a size still serves a buffer of the documented size.
  WCHAR documented[16];
  EXPECT_EQ(FormatFixed(-2.5, documented, 0), 1);
  EXPECT_EQ(CString(documented), u"-2");
}

// Both '.' and ',' act as the separator, and the first one found counts. Missing decimals are
// filled up with zeros, so "3,5" with n 3 grows to "3,500" and the buffer needs room for that.
// With n 0 the separator goes too. In "1.2.3" three characters follow the first point, so n 3
// changes nothing. Text without a separator returns 0 and stays as it is.
TEST(TextFormat, CutAndCountDecimals) {
  struct Case {
    const char16_t* text;
    unsigned n;
    int result;
    const char16_t* expected;
  } cases[] = {
      {u"3.14159", 2, 1, u"3.14"}, {u"3,5", 3, 1, u"3,500"}, {u"3.5", 0, 1, u"3"},
      {u"12", 2, 0, u"12"},        {u"1.2.3", 3, 1, u"1.2.3"}, {u"", 1, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << CString(c.text).ToUtf8() << " n " << c.n);
    WCHAR buffer[16] = {};
    // copy writes no terminator; the zero-filled array and the limit of 15 provide it.
    std::u16string(c.text).copy(buffer, 15);
    EXPECT_EQ(CutDecimals(buffer, c.n), c.result);
    EXPECT_EQ(CString(buffer), c.expected);
  }
  EXPECT_EQ(CutDecimals(nullptr, 1), 0);
  EXPECT_EQ(CountDecimals(u"1.250"), 3);
  EXPECT_EQ(CountDecimals(u"1,5.0"), 3);
  EXPECT_EQ(CountDecimals(u"15"), 0);
  EXPECT_EQ(CountDecimals(u"15."), 0);
  EXPECT_EQ(CountDecimals(nullptr), 0);
}

// Mode 1 is hexadecimal, 2 binary, 3 octal, and 0 as well as the unknown 7 give decimal, which
// never gets a suffix here. In binary the byte count masks the value: 0x1FF with one byte leaves
// eight ones. Leading zeros are dropped, but zero itself still prints as "0".
TEST(TextFormat, Integers) {
  struct Case {
    WORD mode;
    LONG value;
    int bytes;
    bool suffix;
    const char16_t* expected;
  } cases[] = {
      {1, 255, 4, true, u"FF h"},   {1, 255, 4, false, u"FF"},   {3, 255, 4, true, u"377 o"},
      {0, 255, 4, true, u"255"},    {7, 255, 4, true, u"255"},   {2, 5, 1, true, u"101 b"},
      {2, 0, 1, true, u"0 b"},      {2, 0x1FF, 1, false, u"11111111"},
      {1, -1, 4, false, u"FFFFFFFF"}, {0, -42, 4, true, u"-42"}, {2, -1, 2, false, u"1111111111111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
    // The old content shows up in the result if the function appends instead of replacing.
    CString out(u"previous");
    FormatInteger(c.mode, c.value, c.bytes, out, c.suffix);
    EXPECT_EQ(out, c.expected);
  }
  CString out;
  FormatBinary(1, 5, out, true);
  EXPECT_EQ(out, u"101 b");
  FormatBinary(1, 0, out, false);
  EXPECT_EQ(out, u"0");
  FormatBinary(0, 5, out, false);
  EXPECT_EQ(out, u"0");
  // Nine bytes are asked for and 64 digits come back, so the width stops at eight bytes. Since
  // leading zeros are dropped, the top bit must be set, which means -1 was widened with its sign.
  FormatBinary(9, -1, out, false);
  EXPECT_EQ(out.GetLength(), 64);
}

// The values 0x123456789A and -5000000000 do not fit in 32 bits, so a cut to LONG on the way would
// change the text. There is no byte count here: -1 in binary gives all 64 digits.
TEST(TextFormat, Integers64) {
  struct Case {
    WORD mode;
    LONGLONG value;
    bool suffix;
    const char16_t* expected;
  } cases[] = {
      {1, 0x123456789ALL, true, u"123456789A h"},
      {3, 8, true, u"10 o"},
      {0, -5000000000LL, true, u"-5000000000"},
      {2, 6, true, u"110 b"},
      {2, -1, false, u"1111111111111111111111111111111111111111111111111111111111111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
    CString out(u"previous");
    FormatInteger64(c.mode, c.value, out, c.suffix);
    EXPECT_EQ(out, c.expected);
  }
}

// tm_mon counts from 0 and tm_year from 1900, so 2 and 107 mean March 2007. An unknown code such
// as %q prints "##", and a lone '%' at the end is dropped.
TEST(TextFormat, DateText) {
  struct tm fields = {};
  fields.tm_sec = 9;
  fields.tm_min = 4;
  fields.tm_hour = 7;
  fields.tm_mday = 5;
  fields.tm_mon = 2;
  fields.tm_year = 107;
  struct Case {
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {u"%d.%m.%Y %H:%M:%S", u"05.03.2007 07:04:09"},
      {u"%y-%m-%d", u"07-03-05"},
      {u"100%% %q!", u"100% ##!"},
      {u"plain", u"plain"},
      {u"trailing %", u"trailing "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.format).ToUtf8());
    WCHAR out[64];
    WORD copied = FormatDateText(out, 64, c.format, &fields);
    EXPECT_EQ(CString(out), c.expected);
    EXPECT_EQ(copied, CString(c.expected).GetLength() + 1);
  }
  fields.tm_year = -1850;  // years before 1900 still print as four digits
  WCHAR out[8];
  EXPECT_EQ(FormatDateText(out, 8, u"%Y", &fields), 5);
  EXPECT_EQ(CString(out), u"0050");
}

// The full text would be "05.05.", but a capacity of 4 holds three characters and the terminator.
// With capacity 1 just the terminator is written, and with zero or a negative capacity the buffer
// is not touched.
TEST(TextFormat, DateTextCutToCapacity) {
  struct tm fields = {};
  fields.tm_mday = 5;
  WCHAR out[8];
  for (WCHAR& ch : out) ch = u'#';
  EXPECT_EQ(FormatDateText(out, 4, u"%d.%d.", &fields), 4);
  EXPECT_EQ(CString(out), u"05.");
  EXPECT_EQ(out[4], u'#');
  EXPECT_EQ(FormatDateText(out, 1, u"%d", &fields), 1);
  EXPECT_EQ(out[0], 0);
  out[0] = u'#';
  EXPECT_EQ(FormatDateText(out, 0, u"%d", &fields), 0);
  EXPECT_EQ(FormatDateText(out, -5, u"%d", &fields), 0);
  EXPECT_EQ(out[0], u'#');
}
