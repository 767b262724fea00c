// VT_CObListSync: an object list with a lock for lists that several threads
// use. Each Locked* operation holds the lock for that one operation; callers
// that need a longer period take GetLock() themselves (it is re-entrant, so the
// Locked* operations may be called inside). The list owns nothing.
#pragma once

#include "platform/base/afxmt.h"
#include "platform/objects/coblist.h"

class VT_CObListSync : public CObList {
  DECLARE_SERIAL(VT_CObListSync)
 public:
  VT_CObListSync() : CObList(10) {}

  POSITION LockedAddTail(CObject* object);
  // The head without removing it, or null when the list is empty.
  CObject* LockedGetHead();
  // Removes and returns the head, or null when the list is empty.
  CObject* LockedRemoveHead();
  INT_PTR LockedGetCount();
  CCriticalSection& GetLock() { return m_lock; }

 private:
  CCriticalSection m_lock;
};
