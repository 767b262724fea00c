// The program's own file name in device form. Only the running program
// (module handle NULL) is known here; loaded libraries belong to the module
// loader.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/wintypes.h"

// Copies the device path of the executable ("\usr\bin\prog") into `fileName`
// and returns its length; a path cut to fit the buffer sets
// ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for any other module.
DWORD GetModuleFileName(HMODULE module, LPWSTR fileName, DWORD size);

// The executable's directory in device form, with a trailing backslash.
CString GetProgramDirectory();

namespace platform_test {
// Makes GetModuleFileName(NULL, ...) report `devicePath` (so the program
// directory can point at a test's own directory); null restores the real one.
void SetModuleFileName(LPCWSTR devicePath);
}  // namespace platform_test
