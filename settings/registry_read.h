// Reads one registry value into a buffer the caller owns.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/registry/winreg.h"

// What *type holds when RegistryReadValue fails.
#define REGISTRY_READ_OPEN_FAILED 0u   // the key could not be opened
#define REGISTRY_READ_QUERY_FAILED 1u  // the value is missing, empty or unreadable
#define REGISTRY_READ_NO_MEMORY 2u     // the buffer could not be allocated

// On TRUE, *type is the value's registry type and *data a new buffer of the
// value's size plus two bytes that are not set (never rely on a terminator
// there); the caller releases it with free(). On FALSE, *data is null and *type
// one of the failure codes above. `size`, when given, receives the value's size
// in bytes (0 on failure).
BOOL RegistryReadValue(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, DWORD* type, BYTE** data,
                       DWORD* size = nullptr);
