// Fixed-size values of the device's 32-bit wire layouts, each transferred
// member by member in both directions (never copied from memory: this host's
// in-memory layouts are wider). Every function stores when the archive is
// storing and loads otherwise.
#pragma once

#include "platform/base/wintypes.h"

class CArchive;

// A registry root key as its 32-bit handle value. A loaded value is only ever
// looked up by the registry as a handle, never followed as a pointer.
void SerializeRootKey(CArchive& ar, HKEY& key);

// 12 bytes: length, security descriptor, inherit flag. The descriptor is a
// 32-bit value that is carried, never followed: a loaded one is the address of
// nothing in this process.
void SerializeSecurityAttributes(CArchive& ar, SECURITY_ATTRIBUTES& attributes);

// 16 bytes: year, month, day of week, day, hour, minute, second, milliseconds.
void SerializeSystemTime(CArchive& ar, SYSTEMTIME& time);

// 16 bytes: 32-bit, 16-bit, 16-bit, then eight single bytes.
void SerializeGuid(CArchive& ar, GUID& guid);
