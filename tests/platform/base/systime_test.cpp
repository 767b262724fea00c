/*
 * Checks the tick counter, the conversion between calendar dates and file times, and the settable
 * device clock. The tick test moves the counter through a test hook and sets it again at the end.
 * The clock tests each hold their own TempStateDir, so a time set in one is not meant to show in
 * another.
 */
#include "platform/base/systime.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/base/winerror.h"
#include "tests/support/temp_state_dir.h"

TEST(TickCount, WrapsAtTwoToTheThirtyTwo) {
  // Starts at 0xFFFFFFE1, so a sleep of 60 ms passes zero and ends near 29.
  platform_test::SetTickCount(0xFFFFFFFFu - 30);
  DWORD before = GetTickCount();
  Sleep(60);
  DWORD after = GetTickCount();
  EXPECT_LT(after, before);  // wrapped
  // The difference is taken modulo 2^32: 29 - 0xFFFFFFE1 gives 60, although after is the smaller
  // number.
  int32_t elapsed = static_cast<int32_t>(after - before);
  EXPECT_GE(elapsed, 60);
  EXPECT_LT(elapsed, 5000);
  platform_test::SetTickCount(0);
}

TEST(FileTime, CivilConversionRoundTrips) {
  struct Case {
    SYSTEMTIME st;
    // Counts steps of 100 ns from the start of 1601 in UTC. The 1970 row is 11644473600 seconds
    // times 10000000, and the 789 ms of the last row appear as its final digits 7890000.
    uint64_t ft;
  } cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
      {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ULL},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.st.wYear);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ft);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
  }
}

TEST(FileTime, RejectsImpossibleDates) {
  // Each row breaks one field: month 13, 29 February in a common year, day 0, hour 24, a year
  // before 1601, and 1000 milliseconds.
  SYSTEMTIME bad[] = {
      {2026, 13, 0, 1, 0, 0, 0, 0}, {2026, 2, 0, 29, 0, 0, 0, 0}, {2026, 1, 0, 0, 0, 0, 0, 0},
      {2026, 1, 0, 1, 24, 0, 0, 0}, {1600, 1, 0, 1, 0, 0, 0, 0},  {2026, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (auto& st : bad) {
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
  }
}

TEST(DeviceClock, SetTimeMovesDeviceClockOnly) {
  TempStateDir dir;
  time_t hostBefore = time(nullptr);
  // The third field is the day of the week, given as 0 although the date is a Tuesday; the 2 read
  // back below must come from the date.
  SYSTEMTIME target = {2031, 7, 0, 15, 10, 20, 30, 0};
  ASSERT_TRUE(SetSystemTime(&target));
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(now.wYear, 2031);
  EXPECT_EQ(now.wMonth, 7);
  EXPECT_EQ(now.wDay, 15);
  EXPECT_EQ(now.wHour, 10);
  EXPECT_EQ(now.wMinute, 20);
  EXPECT_EQ(now.wDayOfWeek, 2);  // a Tuesday
  EXPECT_LE(std::abs(time(nullptr) - hostBefore), 5);  // host clock untouched

  SYSTEMTIME invalid = {2031, 13, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(SetSystemTime(&invalid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  GetSystemTime(&now);
  // The refused call must leave the clock where the first one put it.
  EXPECT_EQ(now.wYear, 2031);
}

TEST(DeviceClock, FreshStateDirMeansHostTime) {
  TempStateDir dir;
  SYSTEMTIME now;
  GetSystemTime(&now);
  time_t t = time(nullptr);
  struct tm utc;
  gmtime_r(&t, &utc);
  EXPECT_EQ(now.wYear, utc.tm_year + 1900);
}
