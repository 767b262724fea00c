// Path composition of the utility library: a name joined to a directory.
#pragma once

#include "platform/base/cstring.h"

// `name` joined to `directory` (a device path; its trailing backslash is
// optional). A complete name (one that begins with a backslash or slash) is
// used as it stands. "." components are dropped and ".." removes the
// component before it (never climbing above the root). Separators come out
// as backslashes.
CString VT_CombinePath(const CString& directory, const CString& name);
