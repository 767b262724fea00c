/*
 * Holds UTF-16 text in one std::u16string, s_, and works on it by code unit. Slicing methods
 * return new strings, while the trimming, case and editing methods change s_ in place. GetBuffer
 * hands out s_ itself for writing, and ReleaseBuffer then sets the real length. LoadString gets
 * its text from a loader that has to be installed first with SetStringTableLoader.
 */
#include "platform/base/cstring.h"

#include <algorithm>
#include <atomic>

#include "platform/base/codepage.h"

namespace {

std::atomic<StringTableLoader> g_loader{nullptr};

// A null or empty set holds no character, so SpanIncluding then gives empty text and SpanExcluding
// the whole string.
bool InSet(WCHAR ch, const WCHAR* set) {
  for (; set != nullptr && *set != 0; ++set) {
    if (*set == ch) return true;
  }
  return false;
}

bool IsBlank(WCHAR ch) {
  return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\v' || ch == u'\f';
}

}  // namespace

// Small Latin-1 letters lie 0x20 above their capitals, but 0xF7 is the division sign and 0xFF
// pairs with 0x178. 0xDF is outside both ranges and stays as it is.
WCHAR ToUpperWide(WCHAR ch) {
  if ((ch >= u'a' && ch <= u'z') || (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7)) return ch - 0x20;
  if (ch == 0xFF) return 0x178;
  return ch;
}

WCHAR ToLowerWide(WCHAR ch) {
  if ((ch >= u'A' && ch <= u'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)) return ch + 0x20;
  if (ch == 0x178) return 0xFF;
  return ch;
}

CString::CString(const char* ansi) : s_(ansi != nullptr ? AnsiToWide(ansi) : std::u16string()) {}

int CString::Compare(const WCHAR* other) const {
  std::u16string_view b(other != nullptr ? other : u"");
  int r = std::u16string_view(s_).compare(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Folds both sides to lower case one unit at a time; the first difference decides, otherwise the
// shorter string sorts first. "Abc" against "abD" gives -1, since c comes before d.
int CString::CompareNoCase(const WCHAR* other) const {
  std::u16string_view b(other != nullptr ? other : u"");
  size_t n = std::min(s_.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    WCHAR x = ToLowerWide(s_[i]);
    WCHAR y = ToLowerWide(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return s_.size() < b.size() ? -1 : s_.size() > b.size() ? 1 : 0;
}

CString CString::Left(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(s_.substr(0, count));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(s_.substr(s_.size() - count));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// The start is clamped first, so the limit for the count can't fall below zero and substr can't
// throw. Mid(3, 10) on "hello" takes the 2 characters "lo".
CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(s_.substr(first, count));
}

CString CString::SpanIncluding(const WCHAR* set) const {
  size_t i = 0;
  while (i < s_.size() && InSet(s_[i], set)) ++i;
  return CString(s_.substr(0, i));
}

CString CString::SpanExcluding(const WCHAR* set) const {
  size_t i = 0;
  while (i < s_.size() && !InSet(s_[i], set)) ++i;
  return CString(s_.substr(0, i));
}

int CString::Find(WCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t pos = s_.find(ch, start);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const WCHAR* sub, int start) const {
  if (sub == nullptr || start < 0 || start > GetLength()) return -1;
  size_t pos = s_.find(sub, start);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(WCHAR ch) const {
  size_t pos = s_.rfind(ch);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const WCHAR* set) const {
  for (size_t i = 0; i < s_.size(); ++i) {
    if (InSet(s_[i], set)) return static_cast<int>(i);
  }
  return -1;
}

CString& CString::MakeUpper() {
  for (auto& ch : s_) ch = ToUpperWide(ch);
  return *this;
}

CString& CString::MakeLower() {
  for (auto& ch : s_) ch = ToLowerWide(ch);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(WCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const WCHAR* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && IsBlank(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(WCHAR ch) {
  size_t i = 0;
  while (i < s_.size() && s_[i] == ch) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(const WCHAR* set) {
  size_t i = 0;
  while (i < s_.size() && InSet(s_[i], set)) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  while (!s_.empty() && IsBlank(s_.back())) s_.pop_back();
  return *this;
}

CString& CString::TrimRight(WCHAR ch) {
  while (!s_.empty() && s_.back() == ch) s_.pop_back();
  return *this;
}

CString& CString::TrimRight(const WCHAR* set) {
  while (!s_.empty() && InSet(s_.back(), set)) s_.pop_back();
  return *this;
}

int CString::Replace(WCHAR oldCh, WCHAR newCh) {
  int n = 0;
  for (auto& ch : s_) {
    if (ch == oldCh) {
      ch = newCh;
      ++n;
    }
  }
  return n;
}

int CString::Replace(const WCHAR* oldText, const WCHAR* newText) {
  // An empty search text would match at the same position forever.
  if (oldText == nullptr || *oldText == 0) return 0;
  std::u16string_view from(oldText);
  std::u16string_view to(newText != nullptr ? newText : u"");
  std::u16string out;
  int n = 0;
  size_t pos = 0;
  // Searches the old text only, so inserted text is not searched again: replacing "aa" with "a" in
  // "aaa" gives "aa" and returns 1. As s_ changes only after the loop, both arguments may point
  // into this string.
  for (size_t hit; (hit = s_.find(from, pos)) != std::u16string::npos; pos = hit + from.size()) {
    out.append(s_, pos, hit - pos);
    out.append(to);
    ++n;
  }
  out.append(s_, pos);
  s_ = std::move(out);
  return n;
}

int CString::Remove(WCHAR ch) {
  size_t before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, WCHAR ch) {
  index = std::clamp(index, 0, GetLength());
  s_.insert(s_.begin() + index, ch);
  return GetLength();
}

int CString::Insert(int index, const WCHAR* text) {
  index = std::clamp(index, 0, GetLength());
  if (text != nullptr) s_.insert(index, text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // The count is not reduced when a negative index moves to 0: Delete(-2, 3) on "abcdef" removes
  // "abc".
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) s_.erase(index, count);
  return GetLength();
}

// Skips leading delimiters, so runs of them give no empty tokens. With "a,,b" and ",", start goes
// from 0 to 2 for "a", then to 4 for "b"; the third call finds nothing, sets -1 and returns empty
// text. Only start tells the caller that the tokens have ended.
CString CString::Tokenize(const WCHAR* delimiters, int& start) const {
  if (start < 0) return CString();
  size_t i = static_cast<size_t>(start);
  while (i < s_.size() && InSet(s_[i], delimiters)) ++i;
  if (i >= s_.size()) {
    start = -1;
    return CString();
  }
  size_t end = i;
  while (end < s_.size() && !InSet(s_[end], delimiters)) ++end;
  start = static_cast<int>(end < s_.size() ? end + 1 : end);
  return CString(s_.substr(i, end - i));
}

BOOL CString::LoadString(UINT id) {
  std::u16string text;
  if (!LoadStringFromTable(id, text)) {
    s_.clear();
    return FALSE;
  }
  s_ = std::move(text);
  return TRUE;
}

// Only ever grows the string. The added zeros count towards GetLength until ReleaseBuffer cuts
// them off, and the pointer is good only until s_ is next resized.
WCHAR* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) s_.resize(minLength, u'\0');
  return s_.data();
}

WCHAR* CString::GetBufferSetLength(int length) {
  s_.resize(length > 0 ? length : 0, u'\0');
  return s_.data();
}

// After GetBuffer(10) and writing "xyz" with its zero, -1 cuts the length from 10 to 3. A length
// beyond the buffer is ignored.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    size_t n = s_.find(u'\0');
    if (n != std::u16string::npos) s_.resize(n);
  } else if (static_cast<size_t>(newLength) <= s_.size()) {
    s_.resize(newLength);
  }
}

std::string CString::ToUtf8() const { return WideToUtf8(s_); }

CString CString::FromUtf8(std::string_view text) { return CString(Utf8ToWide(text)); }

void SetStringTableLoader(StringTableLoader loader) { g_loader.store(loader); }

bool LoadStringFromTable(UINT id, std::u16string& text) {
  // Loaded once, so the pointer tested for null is the one called, even if another thread installs
  // a new loader meanwhile.
  StringTableLoader loader = g_loader.load();
  return loader != nullptr && loader(id, text);
}
