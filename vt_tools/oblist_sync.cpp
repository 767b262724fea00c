/*
 * Wraps single list operations in the list's own lock.
 */
#include "vt_tools/oblist_sync.h"

#include "platform/objects/carchive.h"

IMPLEMENT_SERIAL(VT_CObListSync, CObList, 0)

POSITION VT_CObListSync::LockedAddTail(CObject* object) {
  CSingleLock lock(&m_lock, TRUE);
  return AddTail(object);
}

CObject* VT_CObListSync::LockedGetHead() {
  CSingleLock lock(&m_lock, TRUE);
  // Test and access share one lock period, so no other Locked call can empty the list between
  // them.
  return IsEmpty() ? nullptr : GetHead();
}

CObject* VT_CObListSync::LockedRemoveHead() {
  CSingleLock lock(&m_lock, TRUE);
  return IsEmpty() ? nullptr : RemoveHead();
}

INT_PTR VT_CObListSync::LockedGetCount() {
  CSingleLock lock(&m_lock, TRUE);
  return GetCount();
}
