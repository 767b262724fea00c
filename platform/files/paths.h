// Device paths on the host. A device path uses backslashes; both '\' and '/'
// separate components ("\tmp\a.txt" is "/tmp/a.txt").
#pragma once

#include <string>

#include "platform/base/wintypes.h"

// Host (UTF-8) path for a device path.
std::string DevicePathToHost(LPCWSTR devicePath);
