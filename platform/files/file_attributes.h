// File attributes on the host (platform internal). Read-only is the owner's
// write permission; hidden, system and archive live in an extended attribute
// where the host file system keeps one, and read as 0 where it does not.
#pragma once

#include <string>
#include <sys/stat.h>

#include "platform/base/wintypes.h"
#include "platform/files/fileapi.h"

constexpr DWORD kStoredAttributeMask = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

DWORD LoadStoredAttributes(int fd);
DWORD LoadStoredAttributes(const std::string& hostPath);
// False when the host keeps no extended attributes there (not an error for callers).
bool StoreAttributes(int fd, DWORD attributes);
bool StoreAttributes(const std::string& hostPath, DWORD attributes);

// The device attributes of a host file from its status and stored bits.
DWORD DeviceAttributes(const struct stat& st, DWORD stored);
