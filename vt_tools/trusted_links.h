// Where a write to a path lands when the symbolic links there are followed
// only as far as they can be trusted: a link that this process's user or
// root made is followed, one that any other user made is not, since it could
// turn a write of ours onto a file its maker may not touch (the rule the
// host's own protected_symlinks applies).
#pragma once

#include "platform/base/cstring.h"

enum class VT_LinkEnd {
  // `path` is no link, or one link on the way belongs to another user: the
  // write goes to `path` itself, and replaces any link there.
  kAtPath,
  // Every link on the way is trusted and ends at an existing entry.
  kExisting,
  // Every link on the way is trusted and ends at nothing: the file is new.
  kMissing,
  // The links loop, go on too long, or cannot be read: nothing may be written.
  kUnusable,
};

// Follows the links at `path` and sets `destination` (a device path) to where
// a write should land: `path` itself for kAtPath, the entry the last link
// names for kExisting and kMissing.
VT_LinkEnd VT_FollowTrustedLinks(const CString& path, CString* destination);
