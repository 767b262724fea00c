// Time services of the device platform.
//
// The tick counter is 32-bit milliseconds and wraps after 49.7 days; callers
// compare ticks by signed difference. The device clock is the host clock plus
// an offset kept in the device state directory: setting it never touches the
// host's clock.
#pragma once

#include "platform/base/wintypes.h"

DWORD GetTickCount();
void Sleep(DWORD milliseconds);

void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
// FALSE with ERROR_INVALID_PARAMETER for an impossible date or time, and
// FALSE when the offset cannot be stored.
BOOL SetSystemTime(const SYSTEMTIME* time);
BOOL SetLocalTime(const SYSTEMTIME* time);

void GetSystemTimeAsFileTime(LPFILETIME time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system, LPFILETIME file);
BOOL FileTimeToSystemTime(const FILETIME* file, LPSYSTEMTIME system);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Host <-> device time: 100-ns units since 1601 from Unix seconds and nanoseconds.
FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
void FileTimeToUnix(const FILETIME& time, int64_t* seconds, int64_t* nanoseconds);

namespace platform_test {
// Makes GetTickCount return `value` now and count on from there.
void SetTickCount(DWORD value);
}  // namespace platform_test
