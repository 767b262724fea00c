// CTime: a point in time as whole seconds since 1970-01-01 UTC, as the
// framework's file status carries it. Conversions to and from the device's
// file times drop the sub-second part.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

class CTime {
 public:
  CTime() = default;
  explicit CTime(int64_t seconds) : m_time(seconds) {}
  explicit CTime(const FILETIME& time);
  // A local date and time of the device (month 1-12, day 1-31).
  CTime(int year, int month, int day, int hour, int minute, int second);

  static CTime GetCurrentTime();

  int64_t GetTime() const { return m_time; }
  // The same instant as a device file time (UTC).
  FILETIME ToFileTime() const;
  // The broken-down local time; FALSE before 1601.
  BOOL GetAsSystemTime(SYSTEMTIME& time) const;

  friend bool operator==(const CTime& a, const CTime& b) { return a.m_time == b.m_time; }
  friend bool operator!=(const CTime& a, const CTime& b) { return a.m_time != b.m_time; }
  friend bool operator<(const CTime& a, const CTime& b) { return a.m_time < b.m_time; }

 private:
  int64_t m_time = 0;
};
