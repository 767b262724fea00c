/*
 * Supplies the tick counter, the device clock and the conversions between FILETIME, SYSTEMTIME,
 * Unix and local time. The device clock is the host's real-time clock plus a signed offset in
 * 100-ns units; setting the clock stores a new offset in a file, and reading it picks the offset
 * up through a cache keyed on the file's path, size and modification time. Conversions go through
 * a signed 64-bit count of 100-ns units since 1601. Ticks come from the steady clock instead, so
 * changing either clock does not move them.
 */
#include "platform/base/systime.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/base/host_file.h"
#include "platform/base/state_dir.h"
#include "platform/base/winerror.h"

namespace {

// 134774 days of 86400 seconds, times 10,000,000 units a second.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;  // 1970-01-01 as FILETIME

// Added to the steady clock by GetTickCount; stays 0 unless platform_test::SetTickCount changes
// it.
std::atomic<int64_t> g_tickBias{0};

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t ToInt64(const FILETIME& t) {
  return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

FILETIME FromInt64(int64_t v) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) & 0xFFFFFFFFu);
  t.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
  return t;
}

// The clock offset file holds the offset in 100-ns units as decimal text.
// It is cached and re-read when another process changes it.
struct ClockOffset {
  // Guards all the fields below, which are updated together.
  std::mutex mutex;
  int64_t value = 0;
  std::string path;
  struct timespec mtime {};
  // No real file has this size, so the first lookup never matches the cache and reads the file.
  off_t size = -1;
};

ClockOffset& Offset() {
  static ClockOffset* o = new ClockOffset;
  return *o;
}

// Empty when there is no home to keep the state in.
std::string OffsetPath() {
  std::string dir = DeviceStateDirPath();
  return dir.empty() ? std::string() : dir + "/clock_offset";
}

// The offset written in the state directory, 0 without one. A directory that
// is not to be trusted (another user may write it) offers nothing to read.
int64_t ReadOffset(const std::string& path) {
  std::string error;
  bool exists = false;
  // The directory is checked again on each read, since its owner or mode may have changed since
  // the offset was written.
  if (ExistingDeviceStateDir(&error, &exists).empty() || !exists) return 0;
  std::string text;
  if (!ReadHostFile(path, &text, 64)) return 0;
  // Parsing stops at the newline that StoreOffset adds; text that does not start with a number
  // gives 0.
  return std::strtoll(text.c_str(), nullptr, 10);
}

int64_t CurrentOffset() {
  ClockOffset& o = Offset();
  std::lock_guard<std::mutex> lock(o.mutex);
  std::string path = OffsetPath();
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    o.value = 0;
    o.path = path;
    // Forgets the cached file, so that one created later is read even if its size and time match
    // the old ones.
    o.size = -1;
    return 0;
  }
  if (path == o.path && st.st_size == o.size && st.st_mtim.tv_sec == o.mtime.tv_sec &&
      st.st_mtim.tv_nsec == o.mtime.tv_nsec)
    return o.value;
  // The file was examined before this read. If it is replaced in between, the cache keeps the
  // older size and time, and the next call reads it again.
  int64_t value = ReadOffset(path);
  o.value = value;
  o.path = path;
  o.size = st.st_size;
  o.mtime = st.st_mtim;
  return value;
}

int64_t HostNow100ns() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochIn100ns + static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

int64_t DeviceNow100ns() { return HostNow100ns() + CurrentOffset(); }

bool StoreOffset(int64_t offset) {
  std::string dirError;
  std::string dir = DeviceStateDir(&dirError);
  if (dir.empty()) return false;
  std::string path = dir + "/clock_offset";
  // Written beside the target under a name of this process and then renamed over it, so a reader
  // finds either the old file or the complete new one.
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  std::string text = std::to_string(offset) + "\n";
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The call stands before "&& ok" so that it runs even after a failed write; the same order below
  // makes sure the descriptor is closed.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Seconds east of UTC of the host's zone at the given Unix time.
long HostZoneOffset(time_t at) {
  struct tm local;
  localtime_r(&at, &local);
  // Includes daylight saving time when it applies at that instant: 3600 for UTC+1, 7200 for the
  // same zone in summer.
  return local.tm_gmtoff;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1601-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFrom1601(int y, int m, int d) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
  // negative years.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Day of the year counted from 1 March. For 1601-01-01 the year is 1600, so era is 4, yoe 0 and
  // doy 306; 584388 + 306 - 719468 is -134774, and the result is 0.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t daysFrom1970 = era * 146097 + doe - 719468;
  return daysFrom1970 + 134774;  // 1601-01-01 .. 1970-01-01
}

}  // namespace

// The cast keeps the low 32 bits, which is what makes the counter wrap to 0 after 0xFFFFFFFF.
DWORD GetTickCount() { return static_cast<DWORD>(SteadyMs() + g_tickBias.load()); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// With the steady clock at 5000 and value 100 the bias is -4900, so 250 ms later GetTickCount
// gives 350.
void platform_test::SetTickCount(DWORD value) { g_tickBias.store(static_cast<int64_t>(value) - SteadyMs()); }

FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  return FromInt64(kUnixEpochIn100ns + seconds * 10000000 + nanoseconds / 100);
}

void FileTimeToUnix(const FILETIME& time, int64_t* seconds, int64_t* nanoseconds) {
  int64_t v = ToInt64(time) - kUnixEpochIn100ns;
  int64_t s = v / 10000000;
  int64_t rem = v % 10000000;
  // Division truncates toward zero, so times before 1970 are moved down a second to keep the
  // fraction positive: one unit before the epoch becomes second -1 and 999999900 ns.
  if (rem < 0) {
    rem += 10000000;
    --s;
  }
  if (seconds != nullptr) *seconds = s;
  if (nanoseconds != nullptr) *nanoseconds = rem * 100;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  // The month is checked before the day because DaysInMonth relies on it. wDayOfWeek is not looked
  // at.
  if (st == nullptr || ft == nullptr || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 ||
      st->wMonth > 12 || st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFrom1601(st->wYear, st->wMonth, st->wDay);
  int64_t ms = ((days * 24 + st->wHour) * 60 + st->wMinute) * 60000LL + st->wSecond * 1000LL + st->wMilliseconds;
  *ft = FromInt64(ms * 10000);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (ft == nullptr || st == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t v = ToInt64(*ft);
  // A value with the top bit set is refused. What is accepted loses its fraction of a millisecond
  // below, as SYSTEMTIME has no field for it.
  if (v < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t ms = v / 10000;
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  // Civil date from days since 1970 (inverse of DaysFrom1601).
  int64_t z = days - 134774 + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes out the leap days so that dividing by 365 gives the year within the era.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0. For day 0, z is 584694, era 4, doe and doy 306 and yoe 0; mp is
  // then 10, giving d 1, m 1 and year 1601.
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp + (mp < 10 ? 3 : -9);
  st->wYear = static_cast<WORD>(y + (m <= 2));
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = static_cast<WORD>(rest / 3600000);
  st->wMinute = static_cast<WORD>(rest / 60000 % 60);
  st->wSecond = static_cast<WORD>(rest / 1000 % 60);
  st->wMilliseconds = static_cast<WORD>(rest % 1000);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
  if (utc == nullptr || local == nullptr) return FALSE;
  int64_t s = 0;
  FileTimeToUnix(*utc, &s, nullptr);
  *local = FromInt64(ToInt64(*utc) + HostZoneOffset(static_cast<time_t>(s)) * 10000000LL);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
  if (utc == nullptr || local == nullptr) return FALSE;
  int64_t s = 0;
  FileTimeToUnix(*local, &s, nullptr);
  // First guess: the local time is read as if it were UTC, which misses the true instant by the
  // zone offset.
  long zone = HostZoneOffset(static_cast<time_t>(s));
  // Re-evaluate at the UTC guess so a zone change near the instant is honoured.
  zone = HostZoneOffset(static_cast<time_t>(s - zone));
  *utc = FromInt64(ToInt64(*local) - zone * 10000000LL);
  return TRUE;
}

// Both pointers must be valid; unlike the conversions above, this does not test them.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  int64_t x = ToInt64(*a), y = ToInt64(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

void GetSystemTimeAsFileTime(LPFILETIME time) { *time = FromInt64(DeviceNow100ns()); }

// A device clock set before 1601 has no calendar date: it reads as all zeros.
void GetSystemTime(LPSYSTEMTIME time) {
  if (time == nullptr) return;
  FILETIME ft = FromInt64(DeviceNow100ns());
  if (!FileTimeToSystemTime(&ft, time)) *time = SYSTEMTIME{};
}

void GetLocalTime(LPSYSTEMTIME time) {
  if (time == nullptr) return;
  FILETIME utc = FromInt64(DeviceNow100ns());
  FILETIME local;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, time)) *time = SYSTEMTIME{};
}

BOOL SetSystemTime(const SYSTEMTIME* time) {
  FILETIME ft;
  if (!SystemTimeToFileTime(time, &ft)) return FALSE;
  // Measured from the host clock, not the device clock, so a new offset replaces the old one
  // instead of adding to it. Setting the clock one hour ahead of the host stores about
  // 36000000000.
  if (!StoreOffset(ToInt64(ft) - HostNow100ns())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL SetLocalTime(const SYSTEMTIME* time) {
  FILETIME local, utc;
  // The local time is turned into UTC and back into calendar fields, so that SetSystemTime remains
  // the one place that stores an offset.
  if (!SystemTimeToFileTime(time, &local) || !LocalFileTimeToFileTime(&local, &utc)) return FALSE;
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&utc, &st)) return FALSE;
  return SetSystemTime(&st);
}
