// printf-style formatting of UTF-16 text, as the device's wide printf does it,
// but type-safe: every argument carries its own type, so a mismatched or
// missing argument prints something wrong instead of reading the stack.
//
// Conversions: d i u x X o c s S p f F e E g G and %%; flags - + space 0 #;
// width and precision, also as '*'; length prefixes h hh l ll I64 I32 (which
// choose 32- or 64-bit treatment of integer conversions) and w.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/wintypes.h"

struct FormatArg {
  enum class Kind { Signed, Unsigned, Double, Wide, Narrow, Pointer };
  Kind kind;
  bool wide64 = false;  // integer came from a 64-bit type
  union {
    long long i;
    unsigned long long u;
    double d;
    const char16_t* ws;
    const char* ns;
    const void* p;
  };
  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  FormatArg(T v) : kind(Kind::Signed), wide64(sizeof(T) > 4), i(v) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T>, int> = 0>
  FormatArg(T v) : kind(Kind::Unsigned), wide64(sizeof(T) > 4), u(v) {}
  template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
  FormatArg(double v) : kind(Kind::Double), d(v) {}
  FormatArg(const char16_t* v) : kind(Kind::Wide), ws(v) {}
  FormatArg(char16_t* v) : kind(Kind::Wide), ws(v) {}
  FormatArg(const char* v) : kind(Kind::Narrow), ns(v) {}
  FormatArg(char* v) : kind(Kind::Narrow), ns(v) {}
  FormatArg(const std::u16string& v) : kind(Kind::Wide), ws(v.c_str()) {}
  FormatArg(const void* v) : kind(Kind::Pointer), p(v) {}
};

std::u16string FormatWideArgs(std::u16string_view format, const FormatArg* args, size_t count);

template <class... A>
std::u16string FormatWide(std::u16string_view format, const A&... args) {
  std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
  return FormatWideArgs(format, list.data(), list.size());
}
