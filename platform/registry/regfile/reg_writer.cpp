#include <cstdio>

#include "platform/registry/regfile/reg_file.h"

namespace regfile {

namespace {

constexpr DWORD kSz = 1, kBinary = 3, kDword = 4;
// Hex data wraps before this column, continuing on lines indented by two spaces.
constexpr size_t kWrapColumn = 77;

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

std::u16string Quoted(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') out.push_back(u'\\');
    out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

// A REG_SZ whose bytes are exactly one terminated line of text, so that the
// quoted form brings back the same bytes.
bool PlainString(const std::vector<BYTE>& data, std::u16string* text) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  size_t units = data.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    bool last = i + 1 == units;
    if ((c == 0) != last || c == u'\r' || c == u'\n') return false;
    if (!last) text->push_back(c);
  }
  return true;
}

void AppendValue(const DumpValue& v, std::u16string* out) {
  std::u16string line = v.name.empty() ? u"@" : Quoted(v.name);
  line += u"=";
  std::u16string text;
  if (v.type == kSz && PlainString(v.data, &text)) {
    *out += line + Quoted(text) + u"\r\n";
    return;
  }
  if (v.type == kDword && v.data.size() == 4) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "dword:%08x",
                  v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<unsigned>(v.data[3]) << 24));
    *out += line + Ascii(digits) + u"\r\n";
    return;
  }
  if (v.type == kBinary) {
    line += u"hex:";
  } else {
    char type[24];
    std::snprintf(type, sizeof type, "hex(%x):", v.type);
    line += Ascii(type);
  }
  for (size_t i = 0; i < v.data.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x", v.data[i]);
    line += Ascii(byte);
    if (i + 1 == v.data.size()) break;
    line += u",";
    size_t column = line.size() - (line.rfind(u'\n') == std::u16string::npos ? 0 : line.rfind(u'\n') + 1);
    if (column >= kWrapColumn) line += u"\\\r\n  ";
  }
  *out += line + u"\r\n";
}

}  // namespace

const std::u16string_view kRegTextHeader = u"Windows Registry Editor Version 5.00\r\n";
const std::u16string_view kRegTextEnd = u"\r\n";

void AppendRegKey(std::u16string_view path, const std::vector<DumpValue>& values, std::u16string* out) {
  *out += u"\r\n[";
  *out += path;
  *out += u"]\r\n";
  for (const DumpValue& v : values) AppendValue(v, out);
}

std::u16string FormatRegText(const std::vector<DumpKey>& keys) {
  std::u16string out(kRegTextHeader);
  for (const DumpKey& key : keys) AppendRegKey(key.path, key.values, &out);
  out += kRegTextEnd;
  return out;
}

void AppendUtf16Bytes(std::u16string_view text, std::string* bytes) {
  bytes->reserve(bytes->size() + text.size() * 2);
  for (char16_t c : text) {
    bytes->push_back(static_cast<char>(c & 0xFF));
    bytes->push_back(static_cast<char>(c >> 8));
  }
}

std::string EncodeUnicodeFile(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  AppendUtf16Bytes(text, &bytes);
  return bytes;
}

}  // namespace regfile
