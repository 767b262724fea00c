// File bytes to text, piece by piece, refusing every byte that is not valid
// in the file's encoding (nothing is replaced by a substitute character).
#include <array>

#include "platform/base/codepage.h"
#include "platform/registry/regfile/reg_stream.h"

namespace regfile {

namespace {

std::string HexText(unsigned value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int d = digits - 1; d >= 0; --d) out.push_back(kHex[(value >> (4 * d)) & 0xF]);
  return out;
}

// The device code page, byte by byte; 0 for the bytes it leaves undefined.
const std::array<char16_t, 256>& AnsiTable() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = AnsiToWide(std::string(1, static_cast<char>(b)))[0];
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) t[b] = 0;
    return t;
  }();
  return table;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// The line is told once the text before the fault has been counted.
bool RegFileDecoder::Fail(std::string message, bool atLine) {
  failed_ = true;
  failedAtLine_ = atLine;
  error_ = std::move(message);
  return false;
}

void RegFileDecoder::Count(std::u16string_view text) {
  // A LF ends a line, and so does a CR before anything but a LF; written
  // without a carried flag so the loop runs wide.
  int breaks = 0;
  char16_t previous = lastCr_ ? u'\r' : 0;
  for (char16_t c : text) {
    breaks += (c == u'\n') | ((previous == u'\r') & (c != u'\n'));
    previous = c;
  }
  breaks_ += breaks;
  lastCr_ = previous == u'\r';
}

// A UTF-16LE byte-order mark means UTF-16, a UTF-8 mark or none means UTF-8,
// except that a file starting with "REGEDIT4" without a mark is in the device
// code page. Removes the mark from `bytes`.
void RegFileDecoder::Choose(std::string_view* bytes) {
  if (bytes->substr(0, 2) == "\xFF\xFE") {
    mode_ = Mode::kUtf16;
    bytes->remove_prefix(2);
  } else if (bytes->substr(0, 3) == "\xEF\xBB\xBF") {
    mode_ = Mode::kUtf8;
    bytes->remove_prefix(3);
  } else {
    mode_ = bytes->substr(0, 8) == "REGEDIT4" ? Mode::kAnsi : Mode::kUtf8;
  }
}

bool RegFileDecoder::Feed(std::string_view bytes, std::u16string* text) { return !failed_ && Decode(bytes, false, text); }

bool RegFileDecoder::Finish(std::u16string* text) { return !failed_ && Decode({}, true, text); }

bool RegFileDecoder::Decode(std::string_view bytes, bool last, std::u16string* text) {
  // Pieces are joined only while a few bytes wait: the head before the
  // encoding is known, or a character the last piece cut.
  std::string joined;
  if (!held_.empty()) {
    joined = std::move(held_);
    held_.clear();
    joined.append(bytes);
    bytes = joined;
  }
  if (mode_ == Mode::kUnknown) {
    if (bytes.size() < 8 && !last) {
      held_.assign(bytes);
      return true;
    }
    Choose(&bytes);
  }
  // Room for the most text the bytes can give (with a waiting surrogate), cut
  // back to what they gave.
  size_t used = 0;
  size_t before = text->size();
  text->resize(before + (mode_ == Mode::kUtf16 ? bytes.size() / 2 : bytes.size()) + 1);
  char16_t* out = text->data() + before;
  switch (mode_) {
    case Mode::kUtf16: used = Utf16(bytes, &out); break;
    case Mode::kUtf8: used = Utf8(bytes, last, &out); break;
    case Mode::kAnsi: used = Ansi(bytes, &out); break;
    case Mode::kUnknown: break;
  }
  text->resize(static_cast<size_t>(out - text->data()));
  Count(std::u16string_view(*text).substr(before));
  if (!failed_) {
    held_.assign(bytes.substr(used));
    if (last && !held_.empty()) {
      Fail("the UTF-16 text has an odd number of bytes", false);
    } else if (last && highSurrogate_ != 0) {
      Fail("the UTF-16 text has a lone surrogate U+" + HexText(highSurrogate_, 4) +
           "; save the file again as UTF-16 text");
    }
  }
  if (!failed_) return true;
  errorLine_ = failedAtLine_ ? 1 + breaks_ + (lastCr_ ? 1 : 0) : 0;
  return false;
}

size_t RegFileDecoder::Utf16(std::string_view bytes, char16_t** out) {
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (highSurrogate_ != 0) {
      if (!IsLow(c)) break;
      *(*out)++ = highSurrogate_;
      *(*out)++ = c;
      highSurrogate_ = 0;
    } else if (IsHigh(c)) {
      highSurrogate_ = c;
    } else if (IsLow(c)) {
      Fail("the UTF-16 text has a lone surrogate U+" + HexText(c, 4) + "; save the file again as UTF-16 text");
      return i;
    } else {
      *(*out)++ = c;
    }
  }
  if (highSurrogate_ != 0 && i + 1 < bytes.size())
    Fail("the UTF-16 text has a lone surrogate U+" + HexText(highSurrogate_, 4) + "; save the file again as UTF-16 text");
  return i;
}

size_t RegFileDecoder::Utf8(std::string_view bytes, bool last, char16_t** out) {
  static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      *(*out)++ = b;
      ++i;
      continue;
    }
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    bool cut = extra > 0 && i + static_cast<size_t>(extra) >= bytes.size();
    if (cut && !last) {
      // Enough of it to tell a bad byte now, else it waits for the next piece.
      bool fine = true;
      for (size_t k = i + 1; k < bytes.size(); ++k) fine = fine && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80;
      if (fine) return i;
    }
    char32_t cp = extra < 0 ? 0 : (b & (0x3F >> extra));
    bool bad = extra < 0 || cut;
    for (int k = 1; !bad && k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      bad = (c & 0xC0) != 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (bad || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      Fail("the byte " + HexText(b, 2) + " is not valid UTF-8; save the file as UTF-8 or UTF-16 text");
      return i;
    }
    if (cp > 0xFFFF) {
      *(*out)++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *(*out)++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *(*out)++ = static_cast<char16_t>(cp);
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return i;
}

size_t RegFileDecoder::Ansi(std::string_view bytes, char16_t** out) {
  const std::array<char16_t, 256>& table = AnsiTable();
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (table[b] == 0 && b != 0) {
      Fail("the byte " + HexText(b, 2) + " has no character in the device code page (Windows-1252)");
      return i;
    }
    *(*out)++ = table[b];
  }
  return bytes.size();
}

bool DecodeRegFile(std::string_view bytes, std::u16string* text, std::string* error, int* errorLine) {
  text->clear();
  RegFileDecoder decoder;
  if (decoder.Feed(bytes, text) && decoder.Finish(text)) return true;
  text->clear();
  *error = decoder.error();
  if (errorLine != nullptr) *errorLine = decoder.errorLine();
  return false;
}

}  // namespace regfile
