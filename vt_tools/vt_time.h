// VT_CTime: the library's time value, whole seconds as CTime counts them,
// kept and stored as 32 bits (as on the device, whose files end in 2106).
#pragma once

#include "platform/objects/carchive.h"
#include "platform/objects/ctime.h"

class VT_CTime {
 public:
  VT_CTime() = default;
  explicit VT_CTime(DWORD seconds) : m_time(seconds) {}
  explicit VT_CTime(const CTime& time) : m_time(static_cast<DWORD>(time.GetTime())) {}

  DWORD GetTime() const { return m_time; }
  CTime ToCTime() const { return CTime(static_cast<int64_t>(m_time)); }
  // The local date and time of the device.
  BOOL GetAsSystemTime(SYSTEMTIME& time) const { return ToCTime().GetAsSystemTime(time); }

  friend bool operator==(const VT_CTime& a, const VT_CTime& b) { return a.m_time == b.m_time; }
  friend CArchive& operator<<(CArchive& ar, const VT_CTime& t) { return ar << t.m_time; }
  friend CArchive& operator>>(CArchive& ar, VT_CTime& t) { return ar >> t.m_time; }

 private:
  DWORD m_time = 0;
};
