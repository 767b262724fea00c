/*
 * Converts text between UTF-16 and either Windows-1252 or UTF-8, and supplies a few wide-string
 * helpers. CP_ACP, CP_OEMCP and CP_1252 all take the Windows-1252 route; CP_UTF8 takes the other.
 * The two API-style functions check their arguments, work out the input length and then convert,
 * reporting failure as 0 with SetLastError. Three of the four routes build a temporary string and
 * copy it out, while wide to Windows-1252 writes directly into the caller's buffer.
 */
#include "platform/base/codepage.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/winerror.h"

namespace {

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined
// map to the C1 control of the same value, as the device's conversion does.
const char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns -1 when the code page has no byte for cp. The range 0x80-0x9F has to go through the
// table: U+20AC gives 0x80, U+0081 is found at index 1 and gives 0x81, but U+0080 is not in the
// table and gives -1.
int AnsiByteFor(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh1252[i] == cp) return 0x80 + i;
  }
  return -1;
}

// Decodes one code point from UTF-16; lone surrogates come back as themselves.
char32_t NextCodePoint(std::u16string_view s, size_t& i) {
  // The caller guarantees i < s.size(). i moves on by one unit, or by two for a surrogate pair:
  // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  char32_t c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
  }
  return c;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

}  // namespace

// A surrogate pair is one code point, so it becomes a single '?', not two.
std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    int b = AnsiByteFor(NextCodePoint(text, i));
    out.push_back(static_cast<char>(b < 0 ? '?' : b));
  }
  return out;
}

std::u16string AnsiToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char b : text) {
    // Outside 0x80-0x9F a Windows-1252 byte equals its code point, so each byte yields exactly one
    // unit.
    out.push_back(b >= 0x80 && b <= 0x9F ? kHigh1252[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = NextCodePoint(text, i);
    // UTF-8 has no form for surrogates, so a lone one is written as U+FFFD, the bytes EF BF BD.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf8ToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // Number of continuation bytes the lead byte announces; -1 for a byte that cannot start a
    // sequence.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // Also catches a sequence cut off by the end of the text. Only one byte is skipped, so E2 82
    // at the end gives two U+FFFD.
    if (extra < 0 || i + extra >= text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three continuation bytes.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point that needs each length. It rejects overlong forms: C0 80 decodes to 0,
    // below 0x80, and so does not pass as a zero character.
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    AppendUtf16(out, cp);
    i += extra + 1;
  }
  return out;
}

namespace {

bool UsesUtf8(UINT codePage) { return codePage == CP_UTF8; }

bool KnownCodePage(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_1252 || codePage == CP_UTF8;
}

}  // namespace

// With cbMulti 0 nothing is written and the result is the size needed. The flags are ignored, and
// the UTF-8 route uses neither defaultChar nor usedDefaultChar.
int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int cchWide, LPSTR multi,
                        int cbMulti, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!KnownCodePage(codePage) || wide == nullptr || cbMulti < 0 || cchWide < -1 || cchWide == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminating zero is converted and counted too; with an explicit length no zero is
  // added.
  size_t n = cchWide == -1 ? wcslen(wide) + 1 : static_cast<size_t>(cchWide);
  std::u16string_view in(wide, n);
  if (UsesUtf8(codePage)) {
    std::string out = WideToUtf8(in);
    if (cbMulti == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cbMulti)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(multi, out.data(), out.size());
    return static_cast<int>(out.size());
  }
  // Written straight into the caller's buffer: callers convert passwords here,
  // and a temporary copy would leave the text behind in freed heap memory.
  bool used = false;
  char def = defaultChar != nullptr ? *defaultChar : '?';
  size_t count = 0;
  // NextCodePoint advances i while the loop header advances count, so the continue below still
  // counts a byte when only measuring.
  for (size_t i = 0; i < in.size(); ++count) {
    int b = AnsiByteFor(NextCodePoint(in, i));
    if (b < 0) used = true;
    if (cbMulti == 0) continue;
    // On this failure the bytes that did fit stay in the buffer, unlike the UTF-8 route, which
    // checks the size before copying.
    if (count >= static_cast<size_t>(cbMulti)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    multi[count] = b < 0 ? def : static_cast<char>(b);
  }
  if (usedDefaultChar != nullptr) *usedDefaultChar = used ? TRUE : FALSE;
  return static_cast<int>(count);
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR multi, int cbMulti, LPWSTR wide,
                        int cchWide) {
  if (!KnownCodePage(codePage) || multi == nullptr || cchWide < 0 || cbMulti < -1 || cbMulti == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cbMulti == -1 ? std::strlen(multi) + 1 : static_cast<size_t>(cbMulti);
  std::string_view in(multi, n);
  std::u16string out = UsesUtf8(codePage) ? Utf8ToWide(in) : AnsiToWide(in);
  if (cchWide == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cchWide)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // cchWide and the result count WCHARs, while memcpy needs bytes.
  std::memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
  return static_cast<int>(out.size());
}

size_t wcslen(const WCHAR* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The copy comes from malloc, so its owner must release it with free, not delete. Null when the
// allocation fails.
WCHAR* _wcsdup(const WCHAR* s) {
  size_t bytes = (wcslen(s) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(std::malloc(bytes));
  if (copy != nullptr) std::memcpy(copy, s, bytes);
  return copy;
}

long _wtol(const WCHAR* s) {
  // Leading blanks, an optional sign, then digits; stops at the first other character.
  while (*s == u' ' || *s == u'\t' || *s == u'\n' || *s == u'\r' || *s == u'\v' || *s == u'\f') ++s;
  bool negative = false;
  if (*s == u'-' || *s == u'+') negative = *s++ == u'-';
  unsigned long long value = 0;
  while (*s >= u'0' && *s <= u'9') {
    value = value * 10 + static_cast<unsigned>(*s++ - u'0');
    // Clamping after every digit keeps value from overflowing however long the number is.
    // 0x80000000 is kept as the limit because the negative range reaches it: "-3000000000" gives
    // -2147483648, while "3000000000" is cut once more below to 2147483647.
    if (value > 0x80000000ULL) value = 0x80000000ULL;
  }
  long long v = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return static_cast<long>(v);
}

// The cast loses nothing, as _wtol already limits its result to the 32-bit range.
int _wtoi(const WCHAR* s) { return static_cast<int>(_wtol(s)); }
