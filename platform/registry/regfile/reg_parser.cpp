#include <cstdint>

#include "platform/base/codepage.h"
#include "platform/registry/regfile/reg_file.h"

namespace regfile {

namespace {

constexpr std::u16string_view kUnicodeHeader = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kRegedit4Header = u"REGEDIT4";
constexpr DWORD kSz = 1, kExpandSz = 2, kDword = 4, kMultiSz = 7;

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::string Narrow(std::u16string_view s) { return WideToUtf8(s); }

class Parser {
 public:
  explicit Parser(std::u16string_view text) { SplitLines(text); }

  ParseResult Run() {
    size_t i = 0;
    while (i < lines_.size() && Trim(lines_[i]).empty()) ++i;
    if (i == lines_.size()) return Error(1, "the file is empty");
    std::u16string_view header = Trim(lines_[i]);
    if (header == kUnicodeHeader) {
      format_ = Format::kUnicode;
    } else if (header == kRegedit4Header) {
      format_ = Format::kRegedit4;
    } else {
      return Error(static_cast<int>(i) + 1, "not a registry file: the first line must be \"" + Narrow(kUnicodeHeader) +
                                                "\" or \"REGEDIT4\"");
    }
    for (++i; i < lines_.size(); ++i) {
      std::u16string_view line = Trim(lines_[i]);
      line_ = static_cast<int>(i) + 1;
      if (line.empty() || line.front() == u';') continue;
      bool ok = line.front() == u'[' ? KeyLine(line) : ValueLine(line, &i);
      if (!ok) return Error(errorLine_, error_);
    }
    ParseResult result;
    result.entries = std::move(entries_);
    return result;
  }

 private:
  void SplitLines(std::u16string_view text) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
        lines_.push_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
      }
    }
  }

  static ParseResult Error(int line, std::string message) {
    ParseResult r;
    r.errorLine = line;
    r.error = std::move(message);
    return r;
  }

  bool Fail(std::string message) {
    errorLine_ = line_;
    error_ = std::move(message);
    return false;
  }

  bool KeyLine(std::u16string_view line) {
    if (line.back() != u']') return Fail("a key line must end with \"]\"");
    std::u16string_view path = line.substr(1, line.size() - 2);
    Entry e;
    e.kind = Entry::kKey;
    if (!path.empty() && path.front() == u'-') {
      e.kind = Entry::kDeleteKey;
      path.remove_prefix(1);
    }
    if (path.empty()) return Fail("the key name is empty");
    e.key = path;
    e.line = line_;
    haveKey_ = true;
    currentKey_ = e.key;
    entries_.push_back(std::move(e));
    return true;
  }

  // A quoted text with \\ and \" escapes; `rest` is left after the closing quote.
  bool QuotedText(std::u16string_view* rest, std::u16string* out) {
    std::u16string_view s = *rest;
    if (s.empty() || s.front() != u'"') return Fail("expected a quoted text");
    for (size_t i = 1; i < s.size(); ++i) {
      if (s[i] == u'"') {
        *rest = s.substr(i + 1);
        return true;
      }
      if (s[i] == u'\\') {
        if (i + 1 == s.size()) break;
        char16_t next = s[++i];
        if (next != u'\\' && next != u'"') return Fail("unknown escape \"\\" + Narrow(std::u16string(1, next)) + "\" in a quoted text");
        out->push_back(next);
      } else {
        out->push_back(s[i]);
      }
    }
    return Fail("a quoted text is not closed");
  }

  bool ValueLine(std::u16string_view line, size_t* index) {
    if (!haveKey_) return Fail("a value line comes before any key line");
    Entry e;
    e.key = currentKey_;
    e.line = line_;
    std::u16string_view rest = line;
    if (rest.front() == u'@') {
      rest.remove_prefix(1);
    } else if (!QuotedText(&rest, &e.name)) {
      return false;
    }
    rest = Trim(rest);
    if (rest.empty() || rest.front() != u'=') return Fail("expected \"=\" after the value name");
    rest = Trim(rest.substr(1));
    if (rest == u"-") {
      e.kind = Entry::kDeleteValue;
      entries_.push_back(std::move(e));
      return true;
    }
    e.kind = Entry::kValue;
    if (!rest.empty() && rest.front() == u'"') {
      std::u16string text;
      if (!QuotedText(&rest, &text)) return false;
      if (!Trim(rest).empty()) return Fail("unexpected text after the quoted value");
      e.type = kSz;
      text.push_back(0);
      for (char16_t c : text) {
        e.data.push_back(static_cast<BYTE>(c & 0xFF));
        e.data.push_back(static_cast<BYTE>(c >> 8));
      }
    } else if (rest.substr(0, 6) == u"dword:") {
      std::u16string_view digits = Trim(rest.substr(6));
      if (digits.empty() || digits.size() > 8) return Fail("a dword needs 1 to 8 hexadecimal digits");
      uint32_t v = 0;
      for (char16_t c : digits) {
        int d = HexDigit(c);
        if (d < 0) return Fail("a dword needs 1 to 8 hexadecimal digits");
        v = (v << 4) | static_cast<uint32_t>(d);
      }
      e.type = kDword;
      for (int i = 0; i < 4; ++i) e.data.push_back(static_cast<BYTE>(v >> (8 * i)));
    } else if (rest.substr(0, 3) == u"hex") {
      if (!HexValue(rest.substr(3), index, &e)) return false;
    } else {
      return Fail("unknown value data: expected \"text\", dword:, hex: or hex(type):");
    }
    entries_.push_back(std::move(e));
    return true;
  }

  // After "hex": ":" or "(type):", then comma-separated bytes, continued on the
  // next line after a trailing backslash.
  bool HexValue(std::u16string_view rest, size_t* index, Entry* e) {
    e->type = 3;  // REG_BINARY
    if (!rest.empty() && rest.front() == u'(') {
      size_t close = rest.find(u')');
      if (close == std::u16string_view::npos || close == 1 || close > 9) return Fail("hex(type) needs a hexadecimal type");
      uint32_t type = 0;
      for (char16_t c : rest.substr(1, close - 1)) {
        int d = HexDigit(c);
        if (d < 0) return Fail("hex(type) needs a hexadecimal type");
        type = (type << 4) | static_cast<uint32_t>(d);
      }
      e->type = type;
      rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != u':') return Fail("expected \":\" after hex");
    rest = Trim(rest.substr(1));
    bool needByte = false;  // after a comma, until the next byte
    while (true) {
      bool more = !rest.empty() && rest.back() == u'\\';
      if (more) rest = Trim(rest.substr(0, rest.size() - 1));
      size_t pos = 0;
      while (pos < rest.size()) {
        size_t comma = rest.find(u',', pos);
        std::u16string_view byte = Trim(rest.substr(pos, comma == std::u16string_view::npos ? comma : comma - pos));
        if (byte.size() != 2 || HexDigit(byte[0]) < 0 || HexDigit(byte[1]) < 0)
          return Fail("bad hex byte \"" + Narrow(byte) + "\": expected two hexadecimal digits");
        e->data.push_back(static_cast<BYTE>(HexDigit(byte[0]) * 16 + HexDigit(byte[1])));
        needByte = comma != std::u16string_view::npos;
        if (!needByte) break;
        pos = comma + 1;
      }
      if (!more) break;
      if (++*index == lines_.size()) return Fail("the hex data continues past the end of the file");
      line_ = static_cast<int>(*index) + 1;
      rest = Trim(lines_[*index]);
    }
    if (needByte) return Fail("the hex data ends with a comma");
    if (format_ == Format::kRegedit4 && (e->type == kSz || e->type == kExpandSz || e->type == kMultiSz)) {
      // 8-bit text in the device code page: widen it as the device stores it.
      std::u16string wide = AnsiToWide(std::string(e->data.begin(), e->data.end()));
      e->data.clear();
      for (char16_t c : wide) {
        e->data.push_back(static_cast<BYTE>(c & 0xFF));
        e->data.push_back(static_cast<BYTE>(c >> 8));
      }
    }
    return true;
  }

  std::vector<std::u16string_view> lines_;
  std::vector<Entry> entries_;
  Format format_ = Format::kUnicode;
  bool haveKey_ = false;
  std::u16string currentKey_;
  int line_ = 0;
  int errorLine_ = 0;
  std::string error_;
};

}  // namespace

ParseResult ParseRegText(std::u16string_view text) { return Parser(text).Run(); }

namespace {

// 1-based line of the character at `at`, counting CR LF, CR and LF as line ends.
template <class Char>
int LineAt(std::basic_string_view<Char> text, size_t at) {
  int line = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == Char('\n') || (text[i] == Char('\r') && (i + 1 >= text.size() || text[i + 1] != Char('\n'))))
      ++line;
  }
  return line;
}

// Offset of the first byte that does not start a well-formed UTF-8 sequence, or npos.
size_t FirstBadUtf8(std::string_view bytes) {
  static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < bytes.size();) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= bytes.size()) return i;
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += static_cast<size_t>(extra) + 1;
  }
  return std::string_view::npos;
}

// Offset of the first surrogate without its partner, or npos.
size_t FirstLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

// Offset of the first byte that the device code page leaves undefined, or npos.
size_t FirstUndefinedAnsi(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) return i;
  }
  return std::string_view::npos;
}

std::string ByteText(unsigned value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int d = digits - 1; d >= 0; --d) out.push_back(kHex[(value >> (4 * d)) & 0xF]);
  return out;
}

}  // namespace

bool DecodeRegFile(std::string_view bytes, std::u16string* text, std::string* error, int* errorLine) {
  text->clear();
  auto fail = [&](int line, std::string message) {
    if (errorLine != nullptr) *errorLine = line;
    *error = std::move(message);
    return false;
  };
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    if (bytes.size() % 2 != 0) return fail(0, "the UTF-16 text has an odd number of bytes");
    for (size_t i = 2; i < bytes.size(); i += 2)
      text->push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    size_t bad = FirstLoneSurrogate(*text);
    if (bad != std::u16string::npos) {
      std::u16string_view all(*text);
      return fail(LineAt(all, bad), "the UTF-16 text has a lone surrogate U+" + ByteText((*text)[bad], 4) +
                                        "; save the file again as UTF-16 text");
    }
    return true;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  else if (bytes.substr(0, 8) == "REGEDIT4") {
    size_t bad = FirstUndefinedAnsi(bytes);
    if (bad != std::string_view::npos)
      return fail(LineAt(bytes, bad), "the byte " + ByteText(static_cast<unsigned char>(bytes[bad]), 2) +
                                          " has no character in the device code page (Windows-1252)");
    *text = AnsiToWide(bytes);
    return true;
  }
  size_t bad = FirstBadUtf8(bytes);
  if (bad != std::string_view::npos)
    return fail(LineAt(bytes, bad), "the byte " + ByteText(static_cast<unsigned char>(bytes[bad]), 2) +
                                        " is not valid UTF-8; save the file as UTF-8 or UTF-16 text");
  *text = Utf8ToWide(bytes);
  return true;
}

}  // namespace regfile
