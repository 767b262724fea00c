// The .reg text, line by line, as it arrives in pieces.
#include <array>
#include <cstdint>

#include "platform/base/codepage.h"
#include "platform/registry/regfile/reg_stream.h"

namespace regfile {

namespace {

// Line compares the first non-blank line with these two whole strings, case included. The one that
// matches sets format_, which later decides whether HexData widens string data.
constexpr std::u16string_view kUnicodeHeader = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kRegedit4Header = u"REGEDIT4";
constexpr DWORD kSz = 1, kExpandSz = 2, kBinary = 3, kDword = 4, kMultiSz = 7;
// A line longer than this is not kept in memory once it has been read.
constexpr size_t kKeptLine = 64 * 1024;

// The result is a view into the caller's text and must not outlive it. A line of only spaces and
// tabs comes back empty.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// Hex data is most of a large file: its digits are looked up, not compared.
constexpr auto kHexValues = [] {
  std::array<signed char, 128> values{};
  for (int c = 0; c < 128; ++c)
    values[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1);
  return values;
}();

// The bound is checked first because the table has 128 entries while a UTF-16 unit can reach
// 0xFFFF.
int HexDigit(char16_t c) { return c < 128 ? kHexValues[c] : -1; }

std::string Narrow(std::u16string_view s) { return WideToUtf8(s); }

// Low byte first: u'A' (0x0041) is stored as 41 00.
void AppendUnit(char16_t c, std::vector<BYTE>* out) {
  out->push_back(static_cast<BYTE>(c & 0xFF));
  out->push_back(static_cast<BYTE>(c >> 8));
}

}  // namespace

// Cuts the text at CR, LF or CR LF and hands each line, without its end, to Line. What follows the
// last line end waits in pending_, so a line split over pieces is parsed only once it is whole. A
// CR at the very end of a piece ends its line at once; skipLf_ then swallows a LF that opens the
// next piece, which would otherwise count as an extra empty line and shift every later line
// number.
bool RegTextParser::Feed(std::u16string_view text) {
  if (failed_) return false;
  size_t start = 0;
  // An empty piece leaves the flag set, because the character after the CR has still not been
  // seen.
  if (skipLf_ && !text.empty()) {
    skipLf_ = false;
    if (text.front() == u'\n') start = 1;
  }
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] != u'\n' && text[i] != u'\r') continue;
    bool ok;
    if (pending_.empty()) {
      ok = Line(text.substr(start, i - start));
    } else {
      pending_.append(text.substr(start, i - start));
      ok = Line(pending_);
      pending_.clear();
      if (pending_.capacity() > kKeptLine) pending_.shrink_to_fit();
    }
    if (!ok) return false;
    if (text[i] == u'\r') {
      if (i + 1 == text.size()) skipLf_ = true;
      else if (text[i + 1] == u'\n') ++i;
    }
    start = i + 1;
  }
  pending_.append(text.substr(start));
  return true;
}

// Parses the unfinished last line, then checks the state it leaves behind, so a fault inside that
// line is reported before one about the end of the file.
bool RegTextParser::Finish() {
  if (failed_) return false;
  // The text after the last line end is a line of its own, even when empty.
  std::u16string last = std::move(pending_);
  pending_.clear();
  if (!Line(last)) return false;
  if (state_ == State::kHeader) {
    line_ = 1;
    return Fail("the file is empty");
  }
  // Reached only when the last line itself ends in a backslash. If a line end follows the
  // backslash, the empty last line has already gone through HexData and closed the value.
  if (state_ == State::kHex) return Fail("the hex data continues past the end of the file");
  return true;
}

// Sets failed_ for good: each later Feed or Finish returns false, and the first message and line
// stay.
bool RegTextParser::Fail(std::string message) {
  failed_ = true;
  errorLine_ = line_;
  error_ = std::move(message);
  return false;
}

// Counts the line before parsing it, so line_ is 1-based and names the current line in Fail. The
// state decides how the line is read.
bool RegTextParser::Line(std::u16string_view raw) {
  ++line_;
  std::u16string_view line = Trim(raw);
  switch (state_) {
    case State::kHeader:
      if (line.empty()) return true;
      if (line == kUnicodeHeader) {
        format_ = Format::kUnicode;
      } else if (line == kRegedit4Header) {
        format_ = Format::kRegedit4;
      } else {
        return Fail("not a registry file: the first line must be \"" + Narrow(kUnicodeHeader) +
                    "\" or \"REGEDIT4\"");
      }
      state_ = State::kBody;
      return true;
    case State::kHex:
      // Blank lines and ";" lines are not skipped here: after a trailing backslash the next line
      // is data, whatever it holds.
      return HexData(line);
    case State::kBody:
      if (line.empty() || line.front() == u';') return true;
      return line.front() == u'[' ? KeyLine(line) : ValueLine(line);
  }
  return true;
}

bool RegTextParser::KeyLine(std::u16string_view line) {
  if (line.back() != u']') return Fail("a key line must end with \"]\"");
  // The size is at least 2, since a lone "[" has already failed the check for "]". Only the outer
  // brackets are cut, so a "]" inside the path is kept.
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
  // Also set by a "[-...]" line, so values below it carry the deleted key's path.
  currentKey_ = e.key;
  entries_.push_back(std::move(e));
  return true;
}

// A quoted text with \\ and \" escapes, each character handed to `append`;
// `rest` is left after the closing quote.
template <typename Append>
bool RegTextParser::Quoted(std::u16string_view* rest, Append append) {
  std::u16string_view s = *rest;
  if (s.empty() || s.front() != u'"') return Fail("expected a quoted text");
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == u'"') {
      *rest = s.substr(i + 1);
      return true;
    }
    if (s[i] == u'\\') {
      // A backslash with nothing after it cannot escape anything, so the text counts as not
      // closed.
      if (i + 1 == s.size()) break;
      char16_t next = s[++i];
      if (next != u'\\' && next != u'"')
        return Fail("unknown escape \"\\" + Narrow(std::u16string(1, next)) + "\" in a quoted text");
      append(next);
    } else {
      append(s[i]);
    }
  }
  return Fail("a quoted text is not closed");
}

bool RegTextParser::QuotedText(std::u16string_view* rest, std::u16string* out) {
  return Quoted(rest, [out](char16_t c) { out->push_back(c); });
}

// String data goes straight into the value's UTF-16 bytes.
bool RegTextParser::QuotedData(std::u16string_view* rest, std::vector<BYTE>* out) {
  // Room for every character and the terminator, so the data is never moved.
  out->reserve(2 * rest->size());
  return Quoted(rest, [out](char16_t c) { AppendUnit(c, out); });
}

// Reads the name, "=", then the data, whose first characters choose the form. The line is never
// empty, as Line has skipped blank ones. Text and dword entries are complete here; a hex value
// goes to hex_ and is added by HexData once its last line is read.
bool RegTextParser::ValueLine(std::u16string_view line) {
  if (!haveKey_) return Fail("a value line comes before any key line");
  Entry e;
  e.key = currentKey_;
  e.line = line_;
  std::u16string_view rest = line;
  // Both "@" and an empty quoted name leave e.name empty, which stands for the default value.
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
    if (!QuotedData(&rest, &e.data)) return false;
    if (!Trim(rest).empty()) return Fail("unexpected text after the quoted value");
    e.type = kSz;
    // The terminator is part of the stored data: "A" in quotes gives 41 00 00 00.
    AppendUnit(0, &e.data);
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
    // Stored low byte first: dword:1f gives 1f 00 00 00.
    for (int i = 0; i < 4; ++i) e.data.push_back(static_cast<BYTE>(v >> (8 * i)));
  } else if (rest.substr(0, 3) == u"hex") {
    // The entry keeps the line number where the value starts, while a fault in a continuation line
    // reports that later line.
    hex_ = std::move(e);
    return HexStart(rest.substr(3));
  } else {
    return Fail("unknown value data: expected \"text\", dword:, hex: or hex(type):");
  }
  entries_.push_back(std::move(e));
  return true;
}

// After "hex": ":" or "(type):", then the bytes of the first line.
bool RegTextParser::HexStart(std::u16string_view rest) {
  hex_.type = kBinary;
  if (!rest.empty() && rest.front() == u'(') {
    size_t close = rest.find(u')');
    // `close` is the index of ")", so 1 means "()" and 9 means eight digits, the most that fit in
    // 32 bits.
    if (close == std::u16string_view::npos || close == 1 || close > 9) return Fail("hex(type) needs a hexadecimal type");
    uint32_t type = 0;
    for (char16_t c : rest.substr(1, close - 1)) {
      int d = HexDigit(c);
      if (d < 0) return Fail("hex(type) needs a hexadecimal type");
      type = (type << 4) | static_cast<uint32_t>(d);
    }
    hex_.type = type;
    rest.remove_prefix(close + 1);
  }
  if (rest.empty() || rest.front() != u':') return Fail("expected \":\" after hex");
  needByte_ = false;
  return HexData(Trim(rest.substr(1)));
}

// Comma-separated bytes, continued on the next line after a trailing backslash.
bool RegTextParser::HexData(std::u16string_view rest) {
  // Called once per line of the value, appending to hex_.data. needByte_ carries over between
  // lines, so "01,\" followed by an empty line still fails, while "hex:" with no bytes gives empty
  // data.
  bool more = !rest.empty() && rest.back() == u'\\';
  if (more) rest = Trim(rest.substr(0, rest.size() - 1));
  // Room for the most bytes the line can hold ("xx," each), cut back after.
  size_t start = hex_.data.size();
  // Each byte but the last takes at least three characters, so "01,02" (5) gets (5 + 1) / 3 = 2
  // bytes. `out` therefore cannot run past the end, and blanks only leave spare room.
  hex_.data.resize(start + (rest.size() + 1) / 3);
  BYTE* out = hex_.data.data() + start;
  bool bad = false;
  size_t pos = 0;
  while (pos < rest.size()) {
    // The form an export writes, two digits then a comma or the end, read
    // without searching; anything else takes the general way below.
    int high = HexDigit(rest[pos]), low = pos + 1 < rest.size() ? HexDigit(rest[pos + 1]) : -1;
    if (high >= 0 && low >= 0 && (pos + 2 == rest.size() || rest[pos + 2] == u',')) {
      *out++ = static_cast<BYTE>(high * 16 + low);
      needByte_ = pos + 2 < rest.size();
      if (!needByte_) break;
      pos += 3;
      continue;
    }
    // Takes blanks around a byte, as in "01 , 02", and finds the faults.
    size_t comma = rest.find(u',', pos);
    std::u16string_view byte = Trim(rest.substr(pos, comma == std::u16string_view::npos ? comma : comma - pos));
    if (byte.size() != 2 || HexDigit(byte[0]) < 0 || HexDigit(byte[1]) < 0) {
      bad = true;
      Fail("bad hex byte \"" + Narrow(byte) + "\": expected two hexadecimal digits");
      break;
    }
    *out++ = static_cast<BYTE>(HexDigit(byte[0]) * 16 + HexDigit(byte[1]));
    needByte_ = comma != std::u16string_view::npos;
    if (!needByte_) break;
    pos = comma + 1;
  }
  hex_.data.resize(static_cast<size_t>(out - hex_.data.data()));
  if (bad) return false;
  if (more) {
    state_ = State::kHex;
    return true;
  }
  state_ = State::kBody;
  // Checked only on the value's last line; a comma before a backslash is the usual form.
  if (needByte_) return Fail("the hex data ends with a comma");
  Entry e = std::move(hex_);
  hex_ = Entry();
  // Widening waits for the whole value, since a continuation line can add more bytes. Other types
  // keep their raw bytes.
  if (format_ == Format::kRegedit4 && (e.type == kSz || e.type == kExpandSz || e.type == kMultiSz)) {
    // 8-bit text in the device code page: widen it as the device stores it.
    std::u16string wide = AnsiToWide(std::string(e.data.begin(), e.data.end()));
    e.data.clear();
    for (char16_t c : wide) AppendUnit(c, &e.data);
  }
  entries_.push_back(std::move(e));
  return true;
}

ParseResult ParseRegText(std::u16string_view text) {
  RegTextParser parser;
  ParseResult result;
  if (parser.Feed(text) && parser.Finish()) {
    // Entries are handed over only on success; after a fault the result carries just the message
    // and line.
    result.entries = std::move(parser.entries());
  } else {
    result.errorLine = parser.errorLine();
    result.error = parser.error();
  }
  return result;
}

}  // namespace regfile
