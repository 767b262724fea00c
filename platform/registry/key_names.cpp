/*
 * Folds, compares and splits registry names, and translates root names to and from their
 * predefined values. FoldChar maps one code unit to one code unit, and both FoldKey and NamesEqual
 * build on it, so two names have equal keys exactly when they compare equal.
 */
#include "platform/registry/key_names.h"

#include "platform/registry/winreg.h"

namespace winreg_detail {

char16_t FoldChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // 0xF7 is the division sign; subtracting 0x20 would turn it into 0xD7, the multiplication sign.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A alternates upper/lower, with the parity flipping twice.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return static_cast<char16_t>(c & ~1u);
  // Capitals are odd in these two ranges, so 0x13A becomes 0x139; 0x138 and 0x149 lie outside all
  // the ranges and stay unchanged.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
    return (c & 1u) ? c : static_cast<char16_t>(c - 1);
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x3B1 && c <= 0x3C9) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

// Two bytes per unit, high byte first: "a" folds to 0x41 and gives the bytes 00 41.
std::string FoldKey(std::u16string_view name) {
  std::string key(name.size() * 2, '\0');
  char* out = key.data();
  for (char16_t c : name) {
    char16_t f = FoldChar(c);
    *out++ = static_cast<char>(f >> 8);
    *out++ = static_cast<char>(f & 0xFF);
  }
  return key;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

LONG SplitKeyPath(const WCHAR* path, std::vector<std::u16string>* names) {
  names->clear();
  if (path == nullptr || *path == 0) return ERROR_SUCCESS;
  std::u16string_view rest(path);
  if (rest.front() == u'\\') return ERROR_BAD_PATHNAME;
  if (rest.back() == u'\\') rest.remove_suffix(1);
  while (true) {
    size_t slash = rest.find(u'\\');
    std::u16string_view name = rest.substr(0, slash);
    // Only one trailing backslash was removed, so "A" followed by two of them still leaves an
    // empty second name and fails here, with "A" already in names.
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > kRegMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    names->emplace_back(name);
    if (slash == std::u16string_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(slash + 1);
  }
}

namespace {

struct RootName {
  HKEY key;
  const char16_t* full;
  const char16_t* brief;
};

const RootName kRoots[] = {
    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT", u"HKCR"},
    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER", u"HKCU"},
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE", u"HKLM"},
    {HKEY_USERS, u"HKEY_USERS", u"HKU"},
};

}  // namespace

std::u16string RootKeyName(HKEY root) {
  for (const RootName& r : kRoots)
    if (r.key == root) return r.full;
  return std::u16string();
}

HKEY RootKeyFromName(std::u16string_view name) {
  for (const RootName& r : kRoots)
    if (NamesEqual(name, r.full) || NamesEqual(name, r.brief)) return r.key;
  return nullptr;
}

}  // namespace winreg_detail
