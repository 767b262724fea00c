// Deleting what a fuzzed load made: collections do not own what they point
// to, so whoever loaded them deletes every object they lead to, once.
#pragma once

#include <set>

#include "platform/objects/afxcoll.h"

inline void CollectObjectTree(CObject* object, std::set<CObject*>& seen) {
  if (object == nullptr || !seen.insert(object).second) return;
  if (auto* list = dynamic_cast<CObList*>(object)) {
    for (POSITION p = list->GetHeadPosition(); p != nullptr;) CollectObjectTree(list->GetNext(p), seen);
  } else if (auto* array = dynamic_cast<CObArray*>(object)) {
    for (INT_PTR i = 0; i < array->GetSize(); ++i) CollectObjectTree(array->GetAt(i), seen);
  } else if (auto* map = dynamic_cast<CMapStringToOb*>(object)) {
    CString key;
    CObject* value = nullptr;
    for (POSITION p = map->GetStartPosition(); p != nullptr;) {
      map->GetNextAssoc(p, key, value);
      CollectObjectTree(value, seen);
    }
  }
}

inline void DeleteObjectTree(CObject* object) {
  std::set<CObject*> seen;
  CollectObjectTree(object, seen);
  for (CObject* o : seen) {
    // Empty the collections first, so none is left pointing at a deleted element.
    if (auto* list = dynamic_cast<CObList*>(o)) list->RemoveAll();
    if (auto* array = dynamic_cast<CObArray*>(o)) array->RemoveAll();
    if (auto* map = dynamic_cast<CMapStringToOb*>(o)) map->RemoveAll();
  }
  for (CObject* o : seen) delete o;
}
