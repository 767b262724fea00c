// Entries back to .reg text, handed on in pieces.
#include "platform/registry/regfile/reg_stream.h"

namespace regfile {

namespace {

constexpr DWORD kSz = 1, kBinary = 3, kDword = 4;
// Hex data wraps before this column, continuing on lines indented by two spaces.
constexpr size_t kWrapColumn = 77;
constexpr char16_t kDigits[] = u"0123456789abcdef";

constexpr std::u16string_view kHeader = u"Windows Registry Editor Version 5.00\r\n";
constexpr std::u16string_view kEnd = u"\r\n";

// A REG_SZ whose bytes are exactly one terminated line of text, so that the
// quoted form brings back the same bytes.
bool PlainString(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  size_t units = data.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    bool last = i + 1 == units;
    // A zero must be the last unit and nowhere else: 41 00 00 00 passes, 41 00 lacks the
    // terminator. CR and LF are refused because the parser would end the line there.
    if ((c == 0) != last || c == u'\r' || c == u'\n') return false;
  }
  return true;
}

void AppendHex(uint32_t value, int minDigits, std::u16string* out) {
  // Stops at 8 digits, as a shift by 32 would be undefined. For 0x1f, a minimum of 1 gives "1f"
  // and 8 gives "0000001f".
  int digits = 1;
  while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
  if (digits < minDigits) digits = minDigits;
  for (int d = digits - 1; d >= 0; --d) out->push_back(kDigits[(value >> (4 * d)) & 0xF]);
}

}  // namespace

RegTextWriter::RegTextWriter(Sink sink, size_t piece) : sink_(std::move(sink)), piece_(piece) {
  buffer_.reserve(piece_ + 128);
  buffer_ += kHeader;
}

// Hands over the whole buffer and empties it, so no position in buffer_ survives this call. Once
// the sink has returned false it is not called again.
void RegTextWriter::FlushIfFull() {
  if (buffer_.size() < piece_ || !ok_) return;
  ok_ = sink_(buffer_);
  buffer_.clear();
}

bool RegTextWriter::Key(std::u16string_view path, const std::vector<DumpValue>& values) {
  buffer_ += u"\r\n[";
  buffer_ += path;
  buffer_ += u"]\r\n";
  for (const DumpValue& v : values) {
    Value(v);
    FlushIfFull();
  }
  FlushIfFull();
  return ok_;
}

// Call it after the last Key: text below the piece size is still in buffer_ until now.
bool RegTextWriter::Finish() {
  buffer_ += kEnd;
  if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_);
  buffer_.clear();
  return ok_;
}

void RegTextWriter::Quoted(const char16_t* text, size_t size) {
  buffer_.push_back(u'"');
  for (size_t i = 0; i < size; ++i) {
    if (text[i] == u'\\' || text[i] == u'"') buffer_.push_back(u'\\');
    buffer_.push_back(text[i]);
  }
  buffer_.push_back(u'"');
}

// String data, known to be plain, quoted without its terminator.
void RegTextWriter::QuotedUnits(const std::vector<BYTE>& data) {
  buffer_.push_back(u'"');
  // PlainString has made sure of at least one unit; with empty data the subtraction would wrap
  // around.
  size_t units = data.size() / 2 - 1;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (c == u'\\' || c == u'"') buffer_.push_back(u'\\');
    buffer_.push_back(c);
    // Tests the buffer only every 4096 units, so a long string goes out in pieces without a check
    // per character.
    if ((i & 0xFFF) == 0) FlushIfFull();
  }
  buffer_.push_back(u'"');
}

void RegTextWriter::Value(const DumpValue& v) {
  // A position in buffer_, valid only until the next flush. Hex uses it before it flushes, and
  // writing the name does not flush.
  size_t lineStart = buffer_.size();
  if (v.name.empty()) buffer_.push_back(u'@');
  else Quoted(v.name.data(), v.name.size());
  buffer_.push_back(u'=');
  if (v.type == kSz && PlainString(v.data)) {
    QuotedUnits(v.data);
  } else if (v.type == kDword && v.data.size() == 4) {
    buffer_ += u"dword:";
    AppendHex(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24), 8, &buffer_);
  } else {
    Hex(v, lineStart);
  }
  buffer_ += u"\r\n";
}

// "hex:" or "hex(type):", then the bytes, wrapped where the line (counted from
// the last line end, even one inside the value's name) reaches the column.
void RegTextWriter::Hex(const DumpValue& v, size_t lineStart) {
  if (v.type == kBinary) {
    buffer_ += u"hex:";
  } else {
    buffer_ += u"hex(";
    AppendHex(v.type, 1, &buffer_);
    buffer_ += u"):";
  }
  size_t lineEnd = buffer_.rfind(u'\n');
  // With the name "a" the line starts with 8 characters, so it wraps after 23 bytes (8 + 3 * 23 =
  // 77). Continuation lines start at 2 and hold 25.
  size_t column = buffer_.size() - (lineEnd == std::u16string::npos || lineEnd < lineStart ? lineStart : lineEnd + 1);
  for (size_t i = 0; i < v.data.size(); ++i) {
    buffer_.push_back(kDigits[v.data[i] >> 4]);
    buffer_.push_back(kDigits[v.data[i] & 0xF]);
    // Leaves before the comma and the wrap, so the value never ends in a comma or a backslash,
    // which the parser would refuse.
    if (i + 1 == v.data.size()) break;
    buffer_.push_back(u',');
    column += 3;
    if (column >= kWrapColumn) {
      buffer_ += u"\\\r\n  ";
      column = 2;
      FlushIfFull();
    }
  }
}

std::u16string FormatRegText(const std::vector<DumpKey>& keys) {
  std::u16string out;
  // This sink always returns true, so the results of Key and Finish need no check.
  RegTextWriter writer([&out](std::u16string_view text) {
    out += text;
    return true;
  });
  for (const DumpKey& key : keys) writer.Key(key.path, key.values);
  writer.Finish();
  return out;
}

// Adds no mark, so it can be called for piece after piece; the mark belongs only at the start of
// the file.
void AppendUtf16Bytes(std::u16string_view text, std::string* bytes) {
  size_t at = bytes->size();
  bytes->resize(at + text.size() * 2);
  char* out = bytes->data() + at;
  for (char16_t c : text) {
    *out++ = static_cast<char>(c & 0xFF);
    *out++ = static_cast<char>(c >> 8);
  }
}

std::string EncodeUnicodeFile(std::u16string_view text) {
  // RegFileDecoder::Choose recognises UTF-16 by these two bytes; without them the file would be
  // read as UTF-8.
  std::string bytes = "\xFF\xFE";
  AppendUtf16Bytes(text, &bytes);
  return bytes;
}

}  // namespace regfile
