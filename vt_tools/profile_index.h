// An index of one profile file's text for repeated reads: the first header of
// each section name and, within that section's body, the first entry of each
// key a read could match, both by their upper-case names. A read is then two
// hash look-ups, where a search would upper-case the whole text and scan it.
//
// The index answers exactly as FindProfileValue does on the same text. Names
// it cannot hold are searched in the text instead: a section name with a line
// break (its header would span lines) and a key with a line break or "=" (its
// needle could span lines or values).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vt_tools/profile_text.h"

// Hashing and equality of names with letter case ignored as a reader ignores
// it; both take a view, so a caller's name is looked up without a copy.
struct ProfileNameHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view name) const;
};
struct ProfileNameEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const;
};

class ProfileIndex {
 public:
  explicit ProfileIndex(std::u16string text);

  const std::u16string& text() const { return text_; }
  ProfileLookup Find(std::u16string_view section, std::u16string_view key) const;

 private:
  struct Span {
    size_t start;
    size_t length;
  };
  template <typename T>
  using NameMap = std::unordered_map<std::u16string, T, ProfileNameHash, ProfileNameEqual>;
  struct Section {
    NameMap<Span> values;
  };

  void IndexBody(size_t start, size_t end, Section* section) const;

  std::u16string text_;
  NameMap<Section> sections_;
};
