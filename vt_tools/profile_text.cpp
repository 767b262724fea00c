/*
 * Looks up and rewrites entries in profile text held wholly in memory. Bytes are widened to one
 * character each, a lookup or an edit works on that text, and narrowing turns it back into bytes.
 * Both find the section's body first and search for the key only inside it, but the lookup
 * compares upper-case copies while the edit compares the text as stored. The edit does not check
 * its parts, so IsStorableProfileEntry has to be asked beforehand.
 */
#include "vt_tools/profile_text.h"

#include "platform/base/cstring.h"

namespace {

std::u16string Upper(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& ch : upper) ch = ToUpperWide(ch);
  return upper;
}

// The pieces one after another. (Built by appending: GCC 12 at -O3 warns
// falsely about a literal followed by "+ std::u16string".)
std::u16string Joined(std::initializer_list<std::u16string_view> pieces) {
  std::u16string out;
  for (std::u16string_view piece : pieces) out += piece;
  return out;
}

bool Contains(std::u16string_view text, std::string_view forbidden) {
  for (char16_t ch : text) {
    // The low byte is tested because NarrowProfileText stores only that: 0x015B would be written
    // as 0x5B, which is "[".
    if (forbidden.find(static_cast<char>(ch & 0xFF)) != std::string_view::npos) return true;
  }
  return false;
}

struct Section {
  size_t bodyStart;
  size_t bodyEnd;
};

bool IsLineEnd(std::u16string_view text, size_t at) { return at == text.size() || text[at] == u'\r' || text[at] == u'\n'; }

// The body of the first section with `header` in `haystack`, or false. The
// header must be a whole line, so "[X]]" or "x[X]" never stands for "[X]".
bool FindSection(std::u16string_view haystack, std::u16string_view header, Section* section) {
  for (size_t at = haystack.find(header); at != std::u16string_view::npos; at = haystack.find(header, at + 1)) {
    if ((at != 0 && haystack[at - 1] != u'\n') || !IsLineEnd(haystack, at + header.size())) continue;
    // The body starts at the line end after the header, so the first entry also has the CR LF that
    // the key searches begin with.
    section->bodyStart = at + header.size();
    size_t next = haystack.find(u'[', section->bodyStart);
    section->bodyEnd = next == std::u16string_view::npos ? haystack.size() : next;
    return true;
  }
  return false;
}

}  // namespace

std::u16string WidenProfileBytes(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(bytes[i])));
  }
  return text;
}

std::string NarrowProfileText(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i] & 0xFF);
  return bytes;
}

ProfileLookup FindProfileValue(std::u16string_view text, std::u16string_view section, std::u16string_view key) {
  ProfileLookup result;
  std::u16string upper = Upper(text);
  Section found{0, 0};
  if (!FindSection(upper, Joined({u"[", Upper(section), u"]"}), &found)) return result;
  result.status = ProfileLookup::kNoKey;
  std::u16string_view body = std::u16string_view(upper).substr(found.bodyStart, found.bodyEnd - found.bodyStart);
  std::u16string needle = Joined({u"\r\n", Upper(key), u"="});
  size_t at = body.find(needle);
  if (at == std::u16string_view::npos) return result;
  size_t start = at + needle.size();
  size_t end = body.find(u'\r', start);
  if (end == std::u16string_view::npos) end = body.size();
  result.status = ProfileLookup::kFound;
  // Cut from the original text to keep its letter case; the offsets fit because Upper maps one
  // character to one. In "[A]" CR LF "k=v" bodyStart is 3 and start is 4, so the value begins at
  // 7.
  result.value = std::u16string(text.substr(found.bodyStart + start, end - start));
  return result;
}

std::u16string SetProfileEntry(std::u16string_view text, std::u16string_view section, std::u16string_view key,
                               std::u16string_view value) {
  std::u16string header = Joined({u"[", section, u"]"});
  std::u16string entry = Joined({key, u"=", value, u"\r\n"});
  Section found{0, 0};
  // The leading CR LF ends a last line that has no line end, since a header counts only at the
  // start of a line.
  if (!FindSection(text, header, &found)) return std::u16string(text) + u"\r\n" + header + u"\r\n" + entry;
  std::u16string body(text.substr(found.bodyStart, found.bodyEnd - found.bodyStart));
  std::u16string needle = u"\r\n" + std::u16string(key) + u"=";
  size_t at = body.find(needle);
  if (at == std::u16string::npos) {
    // Normally the body ends with CR LF and the entry becomes its last line.
    body += entry;
  } else {
    // Replacing from the "=" up to the CR leaves the stored key and the line end in place.
    size_t equals = at + needle.size() - 1;
    size_t end = body.find(u'\r', equals);
    if (end == std::u16string::npos) end = body.size();
    body.replace(equals, end - equals, Joined({u"=", value}));
  }
  return std::u16string(text.substr(0, found.bodyStart)) + body + std::u16string(text.substr(found.bodyEnd));
}

bool IsStorableProfileEntry(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  // "=" is refused only in the key: "a=b" set to "c" would read back as key "a" with value "b=c".
  return !Contains(section, "\r\n[]") && !Contains(key, "\r\n[=") && !Contains(value, "\r\n[");
}
