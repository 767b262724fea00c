// Objects in files: storing a serializable object into an open file and
// loading it back through an archive (with a 4096-byte buffer and the given
// context attached), and cloning or copying an object through a memory file.
// Every exception inside is caught and reported to the library's trace output
// as "Exception <prefix> <kind> <message>"; the routine then returns its
// failure result. A loaded object belongs to the caller.
#pragma once

#include "platform/objects/carchive.h"
#include "platform/objects/cfile.h"

// With class information, so that LoadObject can create it by name.
BOOL StoreObject(CFile* file, const CObject* object, CArchiveContext* context);
// The object's own Serialize only; FALSE for a null object.
BOOL StoreObjectDirect(CFile* file, CObject* object, CArchiveContext* context);
// An object of any class, or null.
CObject* LoadObject(CFile* file, CArchiveContext* context);
// Loads into `object` through its Serialize; FALSE for a null object.
BOOL LoadObjectDirect(CFile* file, CObject* object, CArchiveContext* context);

// A new object of the same class and state, or null.
CObject* CloneObject(const CObject* object, CArchiveContext* context);
// Copies `source`'s state into `target` (FALSE when either is null).
BOOL CopyObjectState(CObject* source, CObject* target, CArchiveContext* context);
