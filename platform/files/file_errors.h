// Host errno values as the device's Win32 error codes.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

// `hostPath` (optional) lets ENOENT tell a missing file (2) from a missing directory (3).
DWORD Win32ErrorFromErrno(int error, const std::string& hostPath = std::string());
// Sets the calling thread's last error from errno and returns it.
DWORD SetLastErrorFromErrno(int error, const std::string& hostPath = std::string());
