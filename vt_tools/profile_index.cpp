#include "vt_tools/profile_index.h"

#include <cstdint>
#include <utility>

#include "platform/base/cstring.h"

// The structure is found in the text as stored: upper-casing never makes or
// removes a CR, LF, "=", "[" or "]", so their places are those a search of the
// upper-case text finds. Only the names are upper-cased.

namespace {

std::u16string Upper(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& ch : upper) ch = ToUpperWide(ch);
  return upper;
}

// ToUpperWide, with the ASCII letters, which names nearly always are, done
// here without a call: names are folded a character at a time on every read.
inline char16_t Fold(char16_t ch) {
  if (ch < 0x80) return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 0x20) : ch;
  return ToUpperWide(ch);
}

bool HasLineBreak(std::u16string_view name) {
  for (char16_t ch : name) {
    if (ch == u'\r' || ch == u'\n') return true;
  }
  return false;
}

bool HasLineBreakOrEquals(std::u16string_view name) {
  for (char16_t ch : name) {
    if (ch == u'\r' || ch == u'\n' || ch == u'=') return true;
  }
  return false;
}

}  // namespace

size_t ProfileNameHash::operator()(std::u16string_view name) const {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char16_t ch : name) hash = (hash ^ Fold(ch)) * 1099511628211ull;
  return static_cast<size_t>(hash);
}

bool ProfileNameEqual::operator()(std::u16string_view a, std::u16string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

ProfileIndex::ProfileIndex(std::u16string text) : text_(std::move(text)) {
  std::u16string_view all(text_);
  // A header is a whole line "[" name "]": it starts the text or follows LF and
  // ends at CR, LF or the end. Its body runs to the next "[".
  for (size_t line = 0; line < all.size();) {
    size_t end = all.find_first_of(u"\r\n", line);
    if (end == std::u16string_view::npos) end = all.size();
    if (end - line >= 2 && all[line] == u'[' && all[end - 1] == u']') {
      auto [section, added] = sections_.try_emplace(Upper(all.substr(line + 1, end - line - 2)));
      if (added) {
        size_t bodyEnd = all.find(u'[', end);
        IndexBody(end, bodyEnd == std::u16string_view::npos ? all.size() : bodyEnd, &section->second);
      }
    }
    size_t feed = all.find(u'\n', line);
    line = feed == std::u16string_view::npos ? all.size() : feed + 1;
  }
}

// Every CR LF in the body followed by a key and "=" on the same line; the
// first of each key wins, as the first match of a search would.
void ProfileIndex::IndexBody(size_t start, size_t end, Section* section) const {
  std::u16string_view body = std::u16string_view(text_).substr(start, end - start);
  for (size_t at = body.find(u"\r\n"); at != std::u16string_view::npos; at = body.find(u"\r\n", at + 1)) {
    size_t equals = body.find_first_of(u"=\r\n", at + 2);
    if (equals == std::u16string_view::npos || body[equals] != u'=') continue;
    size_t valueEnd = body.find(u'\r', equals + 1);
    if (valueEnd == std::u16string_view::npos) valueEnd = body.size();
    section->values.try_emplace(Upper(body.substr(at + 2, equals - at - 2)),
                                Span{start + equals + 1, valueEnd - equals - 1});
  }
}

ProfileLookup ProfileIndex::Find(std::u16string_view section, std::u16string_view key) const {
  if (HasLineBreak(section) || HasLineBreakOrEquals(key)) return FindProfileValue(text_, section, key);
  ProfileLookup result;
  auto found = sections_.find(section);
  if (found == sections_.end()) return result;
  result.status = ProfileLookup::kNoKey;
  auto value = found->second.values.find(key);
  if (value == found->second.values.end()) return result;
  result.status = ProfileLookup::kFound;
  result.value.assign(text_, value->second.start, value->second.length);
  return result;
}
