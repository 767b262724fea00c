/*
 * Walks a printf-style format once, copying plain characters and turning each conversion into text
 * from a typed argument list. Run has ParseConversion fill a Conversion, then hands it to Emit,
 * which picks the routine for its letter; integers, characters and strings reach out_ by way of
 * Pad. Arguments are taken in order through next_, shared by parsing and emitting, so a '*' width
 * or precision uses up its argument before the value does. The format and the arguments are only
 * borrowed and must stay alive until Run returns.
 */
#include "platform/base/format.h"

#include <cstdio>
#include <string>

#include "platform/base/codepage.h"

namespace {

struct Conversion {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: "%.0d" prints nothing for the value 0.
  int precision = -1;
  int length = 0;  // 0 default, 64 for 64-bit, -1 narrow (h / hh)
  char16_t conv = 0;
};

class Formatter {
 public:
  Formatter(std::u16string_view fmt, const FormatArg* args, size_t count)
      : fmt_(fmt), args_(args), count_(count) {}

  std::u16string Run() {
    for (size_t i = 0; i < fmt_.size();) {
      char16_t c = fmt_[i++];
      if (c != u'%') {
        out_.push_back(c);
        continue;
      }
      if (i < fmt_.size() && fmt_[i] == u'%') {
        out_.push_back(u'%');
        ++i;
        continue;
      }
      Conversion s;
      i = ParseConversion(i, s);
      // "50%" therefore gives "50", with the unfinished conversion dropped.
      if (s.conv == 0) break;  // format ended inside a conversion
      Emit(s);
    }
    return out_;
  }

 private:
  // Gives null once the arguments run out; the callers turn that into 0, a zero character or
  // "(null)".
  const FormatArg* Next() { return next_ < count_ ? &args_[next_++] : nullptr; }

  int NextInt() {
    const FormatArg* a = Next();
    if (a == nullptr) return 0;
    return a->kind == FormatArg::Kind::Signed || a->kind == FormatArg::Kind::Unsigned
               ? static_cast<int>(a->i)
               : 0;
  }

  // Reads flags, width, precision, length prefixes and the letter in that order, and returns the
  // index after the letter. For "%08.3f" the 0 is taken as a flag, then come width 8, precision 3
  // and conv 'f'.
  size_t ParseConversion(size_t i, Conversion& s) {
    for (; i < fmt_.size(); ++i) {
      char16_t c = fmt_[i];
      if (c == u'-') s.left = true;
      else if (c == u'+') s.plus = true;
      else if (c == u' ') s.space = true;
      else if (c == u'0') s.zero = true;
      else if (c == u'#') s.alt = true;
      else break;
    }
    if (i < fmt_.size() && fmt_[i] == u'*') {
      s.width = NextInt();
      // A negative '*' width means left alignment: -6 acts like "%-6".
      if (s.width < 0) {
        s.left = true;
        s.width = -s.width;
      }
      ++i;
    } else {
      while (i < fmt_.size() && fmt_[i] >= u'0' && fmt_[i] <= u'9') s.width = s.width * 10 + (fmt_[i++] - u'0');
    }
    if (i < fmt_.size() && fmt_[i] == u'.') {
      ++i;
      s.precision = 0;
      if (i < fmt_.size() && fmt_[i] == u'*') {
        s.precision = NextInt();
        if (s.precision < 0) s.precision = -1;
        ++i;
      } else {
        while (i < fmt_.size() && fmt_[i] >= u'0' && fmt_[i] <= u'9')
          s.precision = s.precision * 10 + (fmt_[i++] - u'0');
      }
    }
    while (i < fmt_.size()) {
      std::u16string_view rest = fmt_.substr(i);
      // The longer prefixes are tested before the single letters, since an 'l' taken alone would
      // hide "ll" and leave the length at its default.
      if (rest.starts_with(u"I64")) { s.length = 64; i += 3; }
      else if (rest.starts_with(u"I32")) { s.length = 0; i += 3; }
      else if (rest.starts_with(u"ll")) { s.length = 64; i += 2; }
      else if (rest[0] == u'h') { s.length = -1; ++i; }
      else if (rest[0] == u'l' || rest[0] == u'w' || rest[0] == u'L' || rest[0] == u'z' || rest[0] == u'j' || rest[0] == u't') { ++i; }
      else break;
    }
    if (i < fmt_.size()) s.conv = fmt_[i++];
    return i;
  }

  // `signLen` counts the leading characters that the zeros must follow: "-42" at width 6 with the
  // zero flag becomes "-00042". Left alignment wins over the zero flag, and a body wider than the
  // width is not cut.
  void Pad(const std::u16string& body, const Conversion& s, size_t signLen = 0) {
    size_t len = body.size();
    size_t width = static_cast<size_t>(s.width);
    if (len >= width) {
      out_ += body;
    } else if (s.left) {
      out_ += body;
      out_.append(width - len, u' ');
    } else if (s.zero) {
      out_ += body.substr(0, signLen);
      out_.append(width - len, u'0');
      out_ += body.substr(signLen);
    } else {
      out_.append(width - len, u' ');
      out_ += body;
    }
  }

  void EmitInteger(const Conversion& s, const FormatArg* a) {
    unsigned long long mag = 0;
    bool negative = false;
    bool is64 = s.length == 64 || (a != nullptr && a->wide64 && s.length != -1);
    if (a != nullptr && (a->kind == FormatArg::Kind::Signed || a->kind == FormatArg::Kind::Unsigned)) {
      unsigned long long bits = a->u;
      bool isSigned = s.conv == u'd' || s.conv == u'i';
      // Drops the sign extension of a 32-bit argument, so an int of -1 prints as 4294967295 with
      // %u.
      if (!is64) bits &= 0xFFFFFFFFULL;
      if (isSigned) {
        long long v = is64 ? static_cast<long long>(bits) : static_cast<long long>(static_cast<int32_t>(bits));
        negative = v < 0;
        // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart.
        mag = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      } else {
        mag = bits;
      }
    } else if (a != nullptr && a->kind == FormatArg::Kind::Pointer) {
      mag = reinterpret_cast<uintptr_t>(a->p);
    }
    unsigned base = (s.conv == u'x' || s.conv == u'X' || s.conv == u'p') ? 16 : s.conv == u'o' ? 8 : 10;
    const char* digits = s.conv == u'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    std::u16string num;
    for (unsigned long long m = mag; m != 0; m /= base) num.insert(num.begin(), static_cast<char16_t>(digits[m % base]));
    int precision = s.conv == u'p' ? 8 : s.precision;
    // Zero yields no digits in the loop above, so this default of one digit makes it print as "0".
    if (precision < 0) precision = 1;
    if (num.size() < static_cast<size_t>(precision)) num.insert(0, precision - num.size(), u'0');
    if (s.alt && base == 8 && (num.empty() || num[0] != u'0')) num.insert(num.begin(), u'0');
    std::u16string prefix;
    if (negative) prefix = u"-";
    else if (s.plus && base == 10) prefix = u"+";
    else if (s.space && base == 10) prefix = u" ";
    if (s.alt && base == 16 && mag != 0 && s.conv != u'p') prefix += s.conv == u'x' ? u"0x" : u"0X";
    Conversion padded = s;
    // An explicit precision switches zero padding off: 5 with "%08.3d" gives five spaces and
    // "005".
    if (s.precision >= 0) padded.zero = false;
    Pad(prefix + num, padded, prefix.size());
  }

  void EmitString(const Conversion& s, const FormatArg* a) {
    std::u16string text;
    if (a == nullptr) {
      text = u"(null)";
    } else if (a->kind == FormatArg::Kind::Wide) {
      text = a->ws != nullptr ? std::u16string(a->ws) : u"(null)";
    } else if (a->kind == FormatArg::Kind::Narrow) {
      text = a->ns != nullptr ? AnsiToWide(a->ns) : u"(null)";
    } else {
      text = u"(null)";
    }
    // Cuts only after the whole text was read, so the argument has to be zero-terminated even when
    // a precision limits it.
    if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision)) text.resize(s.precision);
    Conversion padded = s;
    padded.zero = false;
    Pad(text, padded);
  }

  // Rebuilds the conversion as a host format such as "%-8.2f" and lets snprintf do the padding, so
  // Pad isn't used. Integers are converted to double; other kinds and a missing argument print as
  // 0. Output beyond 511 characters is cut.
  void EmitDouble(const Conversion& s, const FormatArg* a) {
    double v = 0;
    if (a != nullptr) {
      if (a->kind == FormatArg::Kind::Double) v = a->d;
      else if (a->kind == FormatArg::Kind::Signed) v = static_cast<double>(a->i);
      else if (a->kind == FormatArg::Kind::Unsigned) v = static_cast<double>(a->u);
    }
    std::string hostFormat = "%";
    if (s.left) hostFormat += '-';
    if (s.plus) hostFormat += '+';
    if (s.space) hostFormat += ' ';
    if (s.zero) hostFormat += '0';
    if (s.alt) hostFormat += '#';
    hostFormat += std::to_string(s.width);
    if (s.precision >= 0) {
      hostFormat += '.';
      hostFormat += std::to_string(s.precision);
    }
    hostFormat += static_cast<char>(s.conv);
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, hostFormat.c_str(), v);
    std::string text = n < 0 ? std::string() : n < static_cast<int>(sizeof buf) ? std::string(buf, n) : std::string(buf);
    out_ += AnsiToWide(text);
  }

  void Emit(const Conversion& s) {
    switch (s.conv) {
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'p':
        EmitInteger(s, Next());
        break;
      case u'c': case u'C': {
        const FormatArg* a = Next();
        std::u16string ch(1, a != nullptr ? static_cast<char16_t>(a->u) : u'\0');
        Conversion padded = s;
        padded.zero = false;
        Pad(ch, padded);
        break;
      }
      case u's': case u'S':
        EmitString(s, Next());
        break;
      case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
        EmitDouble(s, Next());
        break;
      default:
        // Unknown conversion: printed as written, consuming nothing.
        out_.push_back(u'%');
        out_.push_back(s.conv);
        break;
    }
  }

  std::u16string_view fmt_;
  const FormatArg* args_;
  size_t count_;
  size_t next_ = 0;
  std::u16string out_;
};

}  // namespace

std::u16string FormatWideArgs(std::u16string_view format, const FormatArg* args, size_t count) {
  return Formatter(format, args, count).Run();
}
