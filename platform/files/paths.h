// Device paths on the host. A device path uses backslashes; both '\' and '/'
// separate components ("\tmp\a.txt" is "/tmp/a.txt"). The device's file
// system ignores letter case: a path that does not exist as written is looked
// up again component by component, ignoring case.
#pragma once

#include <string>

#include "platform/base/cstring.h"
#include "platform/base/wintypes.h"

// Host (UTF-8) path for a device path. A component that exists in neither
// spelling, and everything after it, is kept as written, so a path to a file
// about to be created maps into the directory that does exist.
std::string DevicePathToHost(LPCWSTR devicePath);
// Device form of a host path: '/' becomes '\'.
CString HostPathToDevice(const std::string& hostPath);

// Whether two names are equal when letter case is ignored as the device does.
bool NamesEqualIgnoringCase(std::u16string_view a, std::u16string_view b);
