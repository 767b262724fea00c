// Modules: shared libraries loaded by device path, and their exports.
//
// A name without a directory is looked for in the program's directory (the
// device searches there first; there are no system library directories here).
// Loading the same file again returns the same handle and counts a reference;
// FreeLibrary unloads it when the count drops to zero. Handles are table
// values, never addresses.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/wintypes.h"

typedef INT_PTR (*FARPROC)();

// Null with ERROR_MOD_NOT_FOUND when the file is missing, ERROR_BAD_EXE_FORMAT
// when it exists but is not a loadable library.
HMODULE LoadLibrary(LPCWSTR fileName);
BOOL FreeLibrary(HMODULE module);
// The export `procName` (the device names exports in wide text); null with
// ERROR_PROC_NOT_FOUND when the library has none of that name.
FARPROC GetProcAddress(HMODULE module, LPCWSTR procName);
FARPROC GetProcAddress(HMODULE module, const char* procName);
