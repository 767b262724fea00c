// The profile text parser, two ways.
//
// Raw: the input's bytes as a file's text; reading any section and key from
// it, and writing one, must not fail, bytes survive widening and narrowing
// unchanged, and the index a cached file is read through answers as the search.
//
// Model: the input as a sequence of writes. Section, key and value come from
// the input; the model is a map (section, key) -> value, with names matched
// ignoring case and kept in the first spelling, as a reader sees them. Each
// storable write goes to both the text and the model, and afterwards every
// entry of the model must read back from the text.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/base/cstring.h"
#include "vt_tools/profile_index.h"
#include "vt_tools/profile_text.h"

namespace {

std::u16string Fold(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& ch : upper) ch = ToUpperWide(ch);
  return upper;
}

// Splits the input at 0xFF bytes into fields; each field widened as a file's bytes.
std::vector<std::u16string> Fields(std::string_view bytes) {
  std::vector<std::u16string> fields(1);
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) == 0xFF) fields.emplace_back();
    else fields.back() += WidenProfileBytes(std::string_view(&c, 1));
  }
  return fields;
}

void Raw(std::string_view bytes) {
  FUZZ_CHECK(NarrowProfileText(WidenProfileBytes(bytes)) == bytes);
  std::vector<std::u16string> f = Fields(bytes);
  if (f.size() < 4) return;
  ProfileLookup searched = FindProfileValue(f[0], f[1], f[2]);
  ProfileLookup indexed = ProfileIndex(f[0]).Find(f[1], f[2]);
  FUZZ_CHECK(indexed.status == searched.status);
  FUZZ_CHECK(indexed.value == searched.value);
  if (IsStorableProfileEntry(f[1], f[2], f[3])) SetProfileEntry(f[0], f[1], f[2], f[3]);
}

struct Model {
  // Folded section -> (spelling, folded key -> (spelling, value)).
  std::map<std::u16string, std::pair<std::u16string, std::map<std::u16string, std::pair<std::u16string, std::u16string>>>>
      sections;
};

void Modelled(std::string_view bytes) {
  std::vector<std::u16string> f = Fields(bytes);
  std::u16string text = u"\r\n";
  Model model;
  for (size_t i = 0; i + 2 < f.size(); i += 3) {
    std::u16string section = f[i], key = f[i + 1], value = f[i + 2];
    if (!IsStorableProfileEntry(section, key, value)) continue;
    // A name differing from a known one only in case is written as the known
    // one: the reader would not tell them apart, and the writer would.
    auto known = model.sections.find(Fold(section));
    if (known != model.sections.end()) {
      section = known->second.first;
      auto knownKey = known->second.second.find(Fold(key));
      if (knownKey != known->second.second.end()) key = knownKey->second.first;
    }
    text = SetProfileEntry(text, section, key, value);
    auto& s = model.sections[Fold(section)];
    if (s.first.empty()) s.first = section;
    auto& k = s.second[Fold(key)];
    if (k.first.empty()) k.first = key;
    k.second = value;
    ProfileIndex index(text);
    for (const auto& [foldedSection, entry] : model.sections) {
      for (const auto& [foldedKey, stored] : entry.second) {
        ProfileLookup found = FindProfileValue(text, entry.first, stored.first);
        FUZZ_CHECK(found.status == ProfileLookup::kFound);
        FUZZ_CHECK(found.value == stored.second);
        FUZZ_CHECK(index.Find(entry.first, stored.first).value == stored.second);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Raw(bytes);
  Modelled(bytes);
  return 0;
}
