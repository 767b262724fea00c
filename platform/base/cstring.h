// CString: the framework's wide-character (UTF-16) string value.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/format.h"
#include "platform/base/wintypes.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(const WCHAR* text) : s_(text != nullptr ? text : u"") {}
  CString(const WCHAR* text, int length) : s_(text != nullptr && length > 0 ? std::u16string(text, length) : std::u16string()) {}
  CString(WCHAR ch, int repeat = 1) : s_(repeat > 0 ? repeat : 0, ch) {}
  // 8-bit text is taken in the device ANSI code page.
  CString(const char* ansi);
  CString(std::u16string text) : s_(std::move(text)) {}
  CString(std::u16string_view text) : s_(text) {}

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const WCHAR* text) {
    s_ = text != nullptr ? text : u"";
    return *this;
  }
  CString& operator=(WCHAR ch) {
    s_.assign(1, ch);
    return *this;
  }

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  WCHAR GetAt(int index) const { return s_.at(static_cast<size_t>(index)); }
  void SetAt(int index, WCHAR ch) { s_.at(static_cast<size_t>(index)) = ch; }
  WCHAR operator[](int index) const { return GetAt(index); }
  const WCHAR* GetString() const { return s_.c_str(); }
  operator const WCHAR*() const { return s_.c_str(); }
  const std::u16string& str() const { return s_; }

  CString& operator+=(const CString& other) {
    s_ += other.s_;
    return *this;
  }
  CString& operator+=(const WCHAR* text) {
    if (text != nullptr) s_ += text;
    return *this;
  }
  CString& operator+=(WCHAR ch) {
    s_ += ch;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const WCHAR* b) { return CString(a.s_ + (b != nullptr ? b : u"")); }
  friend CString operator+(const WCHAR* a, const CString& b) { return CString((a != nullptr ? std::u16string(a) : std::u16string()) + b.s_); }
  friend CString operator+(const CString& a, WCHAR b) { return CString(a.s_ + b); }
  friend CString operator+(WCHAR a, const CString& b) { return CString(std::u16string(1, a) + b.s_); }

  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

  // Ordinal comparison: <0, 0, >0.
  int Compare(const WCHAR* other) const;
  // Ignoring case (ASCII and Latin-1 letters).
  int CompareNoCase(const WCHAR* other) const;

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString SpanIncluding(const WCHAR* set) const;
  CString SpanExcluding(const WCHAR* set) const;

  // Searches return the index or -1.
  int Find(WCHAR ch, int start = 0) const;
  int Find(const WCHAR* sub, int start = 0) const;
  int ReverseFind(WCHAR ch) const;
  int FindOneOf(const WCHAR* set) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(WCHAR ch);
  CString& Trim(const WCHAR* set);
  CString& TrimLeft();
  CString& TrimLeft(WCHAR ch);
  CString& TrimLeft(const WCHAR* set);
  CString& TrimRight();
  CString& TrimRight(WCHAR ch);
  CString& TrimRight(const WCHAR* set);
  int Replace(WCHAR oldCh, WCHAR newCh);
  int Replace(const WCHAR* oldText, const WCHAR* newText);
  int Remove(WCHAR ch);
  int Insert(int index, WCHAR ch);
  int Insert(int index, const WCHAR* text);
  int Delete(int index, int count = 1);
  // Next token after `start` (updated; -1 when there are no more).
  CString Tokenize(const WCHAR* delimiters, int& start) const;

  template <class... A>
  void Format(const WCHAR* format, const A&... args) {
    s_ = FormatWide(format != nullptr ? format : u"", args...);
  }
  template <class... A>
  void AppendFormat(const WCHAR* format, const A&... args) {
    s_ += FormatWide(format != nullptr ? format : u"", args...);
  }

  // Text of a string-table entry; a missing entry gives empty text and FALSE.
  BOOL LoadString(UINT id);

  // Direct access to the characters: the buffer holds at least `minLength`
  // characters plus a terminating zero. ReleaseBuffer(-1) takes the length up to
  // the first zero.
  WCHAR* GetBuffer(int minLength = 0);
  WCHAR* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // Host boundary helpers.
  std::string ToUtf8() const;
  static CString FromUtf8(std::string_view text);

 private:
  std::u16string s_;
};

inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const WCHAR* b) { return !(a == b); }

// The string table behind CString::LoadString: the resource layer installs it.
// Returns false when the table has no entry for `id`.
using StringTableLoader = bool (*)(UINT id, std::u16string& text);
void SetStringTableLoader(StringTableLoader loader);
bool LoadStringFromTable(UINT id, std::u16string& text);

// Case folding of the device's string routines (ASCII and Latin-1 letters).
WCHAR ToUpperWide(WCHAR ch);
WCHAR ToLowerWide(WCHAR ch);
