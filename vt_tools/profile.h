// Profile (INI-style) files: reading and writing entries with a process-wide
// cache of each file's text.
//
// A file name without a backslash is relative to the program's directory
// (even when it holds forward slashes). Every operation runs under one
// process-wide lock. The cached text of a file is used while the file's
// modification time (at full precision) and size are unchanged, so changes
// made by other processes are noticed. Writing never creates a file.
#pragma once

#include "platform/base/wintypes.h"

// Copies the value (trailing white space removed) or else the default into
// `buffer` of `size` characters. Returns the value's length before trimming
// when the value is used, the default's length when the default is used,
// and 0 when the file cannot be read.
DWORD ProfileGetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer, DWORD size,
                       LPCWSTR fileName);
// The value as a decimal integer, or the default when there is none.
int ProfileGetInt(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName);

// True when the file now holds the value (written, or already there). False
// when the file is missing, empty or cannot be written, and for a section,
// key or value that would add lines or sections of its own; the file is then
// unchanged. A write replaces the file in one step (a temporary file renamed
// over it), so a failed write leaves the old content.
BOOL ProfileSetString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
BOOL ProfileSetInt(LPCWSTR section, LPCWSTR key, int value, LPCWSTR fileName);
