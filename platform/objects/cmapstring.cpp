#include "platform/objects/cmapstring.h"

#include "platform/objects/carchive.h"

#include <vector>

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
  std::vector<CString> added;
  try {
    DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
      CString key;
      CObject* value = nullptr;
      ar >> key >> value;
      SetAt(key, value);
      added.push_back(key);
    }
  } catch (...) {
    for (const CString& key : added) RemoveKey(key);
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
