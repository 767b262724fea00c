/*
 * Turns numbers and dates into text. Fixed decimals are rounded as a number first, then printed
 * with padding, then cut by CutDecimals, which drops the padding too; both FormatFixed forms take
 * this path and the sized one adds the checks. Integers use a format string chosen by radix mode,
 * except in binary, where FormatBinary builds the digits itself.
 */
#include "vt_tools/text_format.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

bool IsSeparator(WCHAR ch) { return ch == u'.' || ch == u','; }

// The text FormatFixed produces, and its result.
int ComposeFixed(double x, unsigned n, std::u16string& text) {
  if (std::fabs(x) > 1e20) {
    text = FormatWide(u"%.15g", x);
    return 1;
  }
  x = RoundToDecimals(x, static_cast<int>(n));
  // At least one decimal is printed even for n 0, so that CutDecimals finds a separator: 2.5 with
  // n 0 rounds to 3, prints as "3.0" padded to 15 characters and ends as "3".
  text = FormatWide(u"%-15.*f", static_cast<int>(std::max(n, 1u)), x);
  // Room for the decimals CutDecimals may add and its terminator.
  std::u16string buffer = text;
  buffer.resize(text.size() + n + 2, u'\0');
  int result = CutDecimals(buffer.data(), n);
  text.assign(buffer.c_str());
  return result;
}

}  // namespace

double RoundHalfUp(double x) { return std::floor(x + 0.5); }

double RoundToDecimals(double x, int n) {
  double p = std::pow(10.0, n);
  double y = RoundHalfUp(x * p);
  // Zero is returned undivided, because p underflows to 0 for a very negative n and 0 / 0 would
  // give NaN. With n 2, 0.125 gives 13 / 100 but -0.125 gives -12 / 100.
  return y == 0 ? y : y / p;
}

int FormatFixed(double x, WCHAR* out, unsigned n, size_t outChars) {
  if (out == nullptr || outChars == 0) return 0;
  // Emptied before the early return below. With n 2 and outChars 4 nothing can fit, as even "0.00"
  // needs 5.
  out[0] = 0;
  // n decimals after at least one digit and a separator cannot fit: skip the work.
  if (std::fabs(x) <= 1e20 && n > 0 && static_cast<size_t>(n) + 2 >= outChars) return 0;
  std::u16string text;
  int result = ComposeFixed(x, n, text);
  if (text.size() + 1 > outChars) {
    out[0] = 0;
    return 0;
  }
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return result;
}

int FormatFixed(double x, WCHAR* out, unsigned n) {
  if (out == nullptr) return 0;
  std::u16string text;
  int result = ComposeFixed(x, n, text);
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return result;
}

int CutDecimals(WCHAR* text, unsigned n) {
  if (text == nullptr) return 0;
  WCHAR* separator = text;
  while (*separator != 0 && !IsSeparator(*separator)) ++separator;
  if (*separator == 0) return 0;
  if (n == 0) {
    *separator = 0;
    return 1;
  }
  WCHAR* p = separator + 1;
  bool ended = false;
  // Once the terminator is met, ended stays set, because what lies behind it is leftover buffer
  // content: "1.5" with n 3 becomes "1.500".
  for (unsigned i = 0; i < n; ++i, ++p) {
    if (*p == 0) ended = true;
    if (ended) *p = u'0';
  }
  *p = 0;
  return 1;
}

int CountDecimals(const WCHAR* text) {
  if (text == nullptr) return 0;
  const WCHAR* p = text;
  while (*p != 0 && !IsSeparator(*p)) ++p;
  if (*p == 0) return 0;
  return static_cast<int>(std::u16string_view(p + 1).size());
}

void FormatBinary(int byteCount, LONGLONG value, CString& out, bool suffix) {
  std::u16string bits;
  auto raw = static_cast<ULONGLONG>(value);
  for (int i = byteCount * 8 - 1; i >= 0; --i) {
    // Shifting by 64 or more is undefined, so higher places count as unset. Zeros are added only
    // after the first 1: value 5 gives "101".
    bool set = i < 64 && ((raw >> i) & 1) != 0;
    if (set || !bits.empty()) bits += set ? u'1' : u'0';
  }
  if (bits.empty()) bits.push_back(u'0');
  if (suffix) bits += u" b";
  out = CString(bits);
}

// byteCount limits only the binary form: -1 with byteCount 1 gives eight ones there, but FFFFFFFF
// in hexadecimal.
void FormatInteger(WORD mode, LONG value, int byteCount, CString& out, bool suffix) {
  switch (mode) {
    case VT_RADIX_HEX:
      out.Format(suffix ? u"%X h" : u"%X", static_cast<DWORD>(value));
      break;
    case VT_RADIX_BINARY:
      FormatBinary(byteCount, value, out, suffix);
      break;
    case VT_RADIX_OCTAL:
      out.Format(suffix ? u"%o o" : u"%o", static_cast<DWORD>(value));
      break;
    default:
      out.Format(u"%d", value);
      break;
  }
}

void FormatInteger64(WORD mode, LONGLONG value, CString& out, bool suffix) {
  switch (mode) {
    case VT_RADIX_HEX:
      out.Format(suffix ? u"%I64X h" : u"%I64X", static_cast<ULONGLONG>(value));
      break;
    case VT_RADIX_BINARY:
      FormatBinary(8, value, out, suffix);
      break;
    case VT_RADIX_OCTAL:
      out.Format(suffix ? u"%I64o o" : u"%I64o", static_cast<ULONGLONG>(value));
      break;
    default:
      out.Format(u"%I64d", value);
      break;
  }
}

WORD FormatDateText(WCHAR* out, int capacity, const WCHAR* format, const struct tm* fields) {
  if (out == nullptr || capacity <= 0 || fields == nullptr) return 0;
  std::u16string text;
  for (const WCHAR* p = format; p != nullptr && *p != 0; ++p) {
    if (*p != u'%') {
      text += *p;
      continue;
    }
    WCHAR code = *++p;
    // A lone "%" at the end must stop here, since the loop's ++p would step past the terminator.
    if (code == 0) break;
    auto two = [&](int value) { text += FormatWide(u"%02u", static_cast<unsigned>(value)); };
    switch (code) {
      case u'H': two(fields->tm_hour); break;
      case u'M': two(fields->tm_min); break;
      case u'S': two(fields->tm_sec); break;
      case u'd': two(fields->tm_mday); break;
      case u'm': two(fields->tm_mon + 1); break;
      case u'y': two(fields->tm_year % 100); break;
      case u'Y': text += FormatWide(u"%04u", static_cast<unsigned>(fields->tm_year + 1900)); break;
      case u'%': text += u'%'; break;
      default: text += u"##"; break;
    }
  }
  // One place is kept for the terminator: "12:30" with capacity 4 becomes "12:" and the result is
  // 4.
  size_t copied = std::min(text.size(), static_cast<size_t>(capacity) - 1);
  std::copy_n(text.begin(), copied, out);
  out[copied] = 0;
  return static_cast<WORD>(copied + 1);
}
