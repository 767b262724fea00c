#include "platform/objects/cmapstring.h"

#include "platform/objects/carchive.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)

// Loading collects entry by entry, so a count from the data never sizes an
// allocation; every entry reads at least its key's length byte.

void CMapStringToOb::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    CString key;
    CObject* value = nullptr;
    for (POSITION p = GetStartPosition(); p != nullptr;) {
      GetNextAssoc(p, key, value);
      ar << key << value;
    }
    return;
  }
  // The map does not own its values: until the whole load has succeeded the
  // archive holds them, and deletes them if it fails. The entries join the
  // map only then, so a failed load leaves it as it was, keys it would have
  // replaced included.
  CArchive::LoadScope scope(ar);
  std::vector<std::pair<CString, CObject*>> loaded;
  std::unordered_set<std::u16string> keys;
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR i = 0; i < count; ++i) {
    CString key;
    CObject* value = nullptr;
    ar >> key >> value;
    // A stored map holds each key once; a second value would drop the first
    // one, which nobody could delete then. Keys are compared as the map
    // sees them: up to a zero character.
    if (!keys.insert(std::u16string(key.GetString())).second)
      AfxThrowArchiveException(CArchiveException::genericException);
    loaded.emplace_back(std::move(key), value);
  }
  for (auto& [key, value] : loaded) SetAt(key, value);
}

void CMapStringToString::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    CString key;
    CString value;
    for (POSITION p = GetStartPosition(); p != nullptr;) {
      GetNextAssoc(p, key, value);
      ar << key << value;
    }
    return;
  }
  // As above: the entries join the map once all of them have been read.
  std::vector<std::pair<CString, CString>> loaded;
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR i = 0; i < count; ++i) {
    CString key;
    CString value;
    ar >> key >> value;
    loaded.emplace_back(std::move(key), std::move(value));
  }
  for (auto& [key, value] : loaded) SetAt(key, value);
}
