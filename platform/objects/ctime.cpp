/*
 * Converts between Unix seconds and the device's file times. m_time stays in UTC; local time
 * appears only where the calendar constructor takes it in and GetAsSystemTime gives it out.
 */
#include "platform/objects/ctime.h"

#include "platform/base/systime.h"

CTime::CTime(const FILETIME& time) { FileTimeToUnix(time, &m_time, nullptr); }

CTime::CTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = static_cast<WORD>(minute);
  local.wSecond = static_cast<WORD>(second);
  FILETIME localFile, utc;
  // When either conversion fails, m_time keeps its initial 0, so the object equals a
  // default-constructed CTime.
  if (SystemTimeToFileTime(&local, &localFile) && LocalFileTimeToFileTime(&localFile, &utc)) {
    FileTimeToUnix(utc, &m_time, nullptr);
  }
}

CTime CTime::GetCurrentTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return CTime(now);
}

FILETIME CTime::ToFileTime() const { return FileTimeFromUnix(m_time, 0); }

BOOL CTime::GetAsSystemTime(SYSTEMTIME& time) const {
  FILETIME utc = ToFileTime(), local;
  return FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, &time);
}
