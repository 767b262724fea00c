// The text of profile (INI-style) files, without any file access.
//
// A file's bytes become one character each: 0x00-0x7F as they are, 0x80-0xFF
// sign-extended (0xC4 becomes 0xFFC4); writing stores each character's low
// byte, so bytes survive a read and a rewrite. Lines end with CR LF. A
// section is "[" name "]" anywhere in the text and runs to the next "[" or
// the end; a header counts only as a whole line. An entry is CR LF, key, "=",
// value up to the next CR. Reading
// ignores letter case in section and key; writing does not.
#pragma once

#include <string>
#include <string_view>

std::u16string WidenProfileBytes(std::string_view bytes);
std::string NarrowProfileText(std::u16string_view text);

struct ProfileLookup {
  enum Status { kNoSection, kNoKey, kFound };
  Status status = kNoSection;
  std::u16string value;  // as stored, trailing blanks included
};

// The value of `key` in the first section headed `section`, ignoring case.
ProfileLookup FindProfileValue(std::u16string_view text, std::u16string_view section, std::u16string_view key);

// The text with the entry set, matching section and key in the caller's case:
// a missing section is appended with the entry, a missing key is appended to
// its section, an existing value is replaced (the key keeps its stored case).
std::u16string SetProfileEntry(std::u16string_view text, std::u16string_view section, std::u16string_view key,
                               std::u16string_view value);

// False when writing the entry would add lines or sections of its own: a
// carriage return, line feed or "[" in any part, "]" in the section, or "="
// in the key (judged on
// the low byte that is stored).
bool IsStorableProfileEntry(std::u16string_view section, std::u16string_view key, std::u16string_view value);
