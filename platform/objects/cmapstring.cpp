#include "platform/objects/cmapstring.h"

#include "platform/objects/carchive.h"

#include <string>
#include <unordered_set>

IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)

// Loading adds entry by entry, so a count from the data never sizes an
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
  // archive holds them, and deletes them if it fails.
  CArchive::LoadScope scope(ar);
  std::unordered_set<std::u16string> added;
  try {
    DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
      CString key;
      CObject* value = nullptr;
      ar >> key >> value;
      // A stored map holds each key once; a second value would drop the first
      // one, which nobody could delete then. Keys are compared as the map
      // sees them: up to a zero character.
      if (!added.insert(std::u16string(key.GetString())).second)
        AfxThrowArchiveException(CArchiveException::genericException);
      SetAt(key, value);
    }
  } catch (...) {
    for (const std::u16string& key : added) RemoveKey(key.c_str());
    throw;
  }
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
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR i = 0; i < count; ++i) {
    CString key;
    CString value;
    ar >> key >> value;
    SetAt(key, value);
  }
}
