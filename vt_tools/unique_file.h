// A new file beside another one, for writing a file whole and then renaming
// it into place. Its name, "<path>.~XXXXXXXX", is hard to guess, and the file
// is created exclusively and never through a link: a name that someone else
// prepared in a shared directory (a file, or a link to a file elsewhere) is
// never opened, and the next name is tried instead.
#pragma once

#include "platform/base/cstring.h"

// Creates the file for writing (no sharing) and sets `name`; `model`
// (optional, an open file) gives it its permissions. INVALID_HANDLE_VALUE
// when no name could be created, with the last error of the last attempt
// (ERROR_ACCESS_DENIED where the directory may not be written).
HANDLE VT_CreateFileBeside(const CString& path, HANDLE model, CString* name);

namespace vt_test {
typedef DWORD (*TemporaryNameSource)();
// Replaces the source of the names' hexadecimal part (null restores it); for tests.
void SetTemporaryNameSource(TemporaryNameSource source);
}  // namespace vt_test
