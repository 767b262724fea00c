/*
 * Joins the two texts, then rebuilds the path from a stack of its components.
 */
#include "vt_tools/path_compose.h"

#include <vector>

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

}  // namespace

CString VT_CombinePath(const CString& directory, const CString& name) {
  std::u16string joined =
      !name.IsEmpty() && IsSeparator(name[0]) ? name.str() : directory.str() + u"\\" + name.str();
  std::vector<std::u16string> parts;
  std::u16string part;
  // Ends one component: "\a\b" with "..\c" pushes a and b, pops b, pushes c and gives "\a\c".
  auto flush = [&] {
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char16_t c : joined) {
    if (IsSeparator(c)) flush();
    else part += c;
  }
  // The last component has no separator behind it.
  flush();
  if (parts.empty()) return CString(u"\\");
  std::u16string out;
  for (const auto& p : parts) {
    out += u'\\';
    out += p;
  }
  return CString(std::move(out));
}
