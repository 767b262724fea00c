/*
 * Converts between the text a user types or reads and the raw bytes of a registry value. ParseData
 * and FormatData both branch on the type and share the forms: UTF-16LE strings, a backslash and 0
 * between the strings of a list, and hex pairs for raw bytes. ParseData refuses text that does not
 * fit the type, while FormatData has no error result: data whose size does not suit its type falls
 * through to the hex dump.
 */
#include "tools/reg/reg_data.h"

#include <cinttypes>
#include <cstdio>

#include "platform/base/codepage.h"
#include "platform/registry/winreg.h"

namespace regtool {

namespace {

// Low byte first, then a zero unit as terminator: "A" becomes 41 00 00 00.
void AppendUtf16(std::u16string_view text, std::vector<BYTE>* data) {
  for (char16_t c : text) {
    data->push_back(static_cast<BYTE>(c & 0xFF));
    data->push_back(static_cast<BYTE>(c >> 8));
  }
  data->insert(data->end(), {0, 0});
}

bool ParseNumber(const std::u16string& text, uint64_t max, uint64_t* value) {
  std::string s = WideToUtf8(text);
  int base = 10;
  size_t i = 0;
  // "0x" alone is too short for this test, so it is read as decimal and refused at the "x".
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i == s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = -1;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    // Tests for overflow before multiplying. With max 4294967295 and v 429496729, a digit 5 gives
    // the limit (4294967295 - 5) / 10 = 429496729 and passes; a digit 6 gives 429496728 and is
    // refused.
    if (d < 0 || v > (max - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  *value = v;
  return true;
}

// Leaves *pos behind the terminator, or at the end of the data when there is none, so repeated
// calls step through a list and come to an end.
std::u16string Utf16Text(const std::vector<BYTE>& data, size_t* pos) {
  std::u16string text;
  for (; *pos + 1 < data.size(); *pos += 2) {
    char16_t c = static_cast<char16_t>(data[*pos] | (data[*pos + 1] << 8));
    if (c == 0) {
      *pos += 2;
      return text;
    }
    text.push_back(c);
  }
  *pos = data.size();
  return text;
}

uint64_t LittleEndian(const std::vector<BYTE>& data) {
  uint64_t v = 0;
  // Starts at the last, most significant byte: 01 02 00 00 gives 0x201. The callers pass 4 or 8
  // bytes, which fit in v.
  for (size_t i = data.size(); i-- > 0;) v = (v << 8) | data[i];
  return v;
}

}  // namespace

bool ParseData(DWORD type, const std::u16string& text, std::vector<BYTE>* data, std::string* error) {
  data->clear();
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      AppendUtf16(text, data);
      return true;
    case REG_MULTI_SZ: {
      for (size_t start = 0; !text.empty();) {
        // Searches for the two typed characters, not for a zero unit. "a\0b" gives a and b; a
        // trailing separator, as in "a\0", leaves start at the end of the text and adds an empty
        // string.
        size_t sep = text.find(u"\\0", start);
        AppendUtf16(std::u16string_view(text).substr(start, sep == std::u16string::npos ? sep : sep - start), data);
        if (sep == std::u16string::npos) break;
        start = sep + 2;
      }
      data->insert(data->end(), {0, 0});
      // An empty text skips the loop, so a second zero unit is added here and the value becomes
      // four zero bytes.
      if (text.empty()) data->insert(data->end(), {0, 0});
      return true;
    }
    case REG_DWORD:
    case REG_QWORD: {
      bool dword = type == REG_DWORD;
      uint64_t v = 0;  // no /d: zero
      if (!text.empty() && !ParseNumber(text, dword ? 0xFFFFFFFFull : UINT64_MAX, &v)) {
        *error = "Invalid " + std::string(dword ? "REG_DWORD" : "REG_QWORD") + " data \"" + WideToUtf8(text) +
                 "\": expected a number from 0 to " + (dword ? "4294967295" : "18446744073709551615") +
                 ", in decimal or as 0x followed by hexadecimal digits";
        return false;
      }
      for (int i = 0; i < (dword ? 4 : 8); ++i) data->push_back(static_cast<BYTE>(v >> (8 * i)));
      return true;
    }
    default: {
      // REG_BINARY and REG_NONE: pairs of hexadecimal digits.
      if (text.size() % 2 != 0) {
        *error = "Invalid binary data \"" + WideToUtf8(text) + "\": expected pairs of hexadecimal digits";
        return false;
      }
      for (size_t i = 0; i < text.size(); i += 2) {
        auto digit = [](char16_t c) {
          return c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        };
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) {
          *error = "Invalid binary data \"" + WideToUtf8(text) + "\": expected pairs of hexadecimal digits";
          return false;
        }
        data->push_back(static_cast<BYTE>(hi * 16 + lo));
      }
      return true;
    }
  }
}

std::string FormatData(DWORD type, const std::vector<BYTE>& data) {
  char number[32];
  if ((type == REG_SZ || type == REG_EXPAND_SZ || type == REG_LINK) && data.size() % 2 == 0) {
    size_t pos = 0;
    return WideToUtf8(Utf16Text(data, &pos));
  }
  if (type == REG_MULTI_SZ && data.size() % 2 == 0) {
    // Every string, empty ones inside the list too; only the empty string
    // that ends the list is its terminator.
    std::vector<std::u16string> strings;
    for (size_t pos = 0; pos < data.size();) strings.push_back(Utf16Text(data, &pos));
    // The data 61 00 00 00 00 00 splits into "a" and "", and the latter goes. A list without its
    // final terminator ends in a nonempty string, which stays.
    if (!strings.empty() && strings.back().empty()) strings.pop_back();
    std::string out;
    for (size_t i = 0; i < strings.size(); ++i) out += (i > 0 ? "\\0" : "") + WideToUtf8(strings[i]);
    return out;
  }
  if (type == REG_DWORD && data.size() == 4) {
    std::snprintf(number, sizeof number, "0x%" PRIx64, LittleEndian(data));
    return number;
  }
  if (type == REG_DWORD_BIG_ENDIAN && data.size() == 4) {
    std::snprintf(number, sizeof number, "0x%x",
                  (unsigned{data[0]} << 24) | (unsigned{data[1]} << 16) | (unsigned{data[2]} << 8) | data[3]);
    return number;
  }
  if (type == REG_QWORD && data.size() == 8) {
    std::snprintf(number, sizeof number, "0x%" PRIx64, LittleEndian(data));
    return number;
  }
  std::string hex;
  for (BYTE b : data) {
    std::snprintf(number, sizeof number, "%02X", b);
    hex += number;
  }
  return hex;
}

}  // namespace regtool
