#include "platform/objects/coblist.h"

#include "platform/objects/carchive.h"

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CStringList, CObject)

void CObList::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    for (POSITION p = GetHeadPosition(); p != nullptr;) ar << GetNext(p);
    return;
  }
  // The list does not own its elements: until the whole load has succeeded
  // the archive holds them, and deletes them if it fails.
  CArchive::LoadScope scope(ar);
  INT_PTR before = GetCount();
  try {
    // Each element takes at least its 2-byte tag, so a count from the data
    // cannot run the loop beyond the data's end.
    DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
      CObject* element = nullptr;
      ar >> element;
      AddTail(element);
    }
  } catch (...) {
    while (GetCount() > before) RemoveTail();
    throw;
  }
}
