// CAF_QueryServerStatus, CAF_ManageService and CAF_SetSystemTime delivered locally.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "admin_commands/service_command.h"
#include "admin_commands/status_command.h"
#include "admin_commands/time_command.h"
#include "platform/base/systime.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/temp_state_dir.h"

TEST(QueryServerStatus, LocalDeliveryAlwaysReportsARunningService) {
  CAF_QueryServerStatus status;
  EXPECT_EQ(status.m_lStatus, 0);
  DWORD elapsed = 0xDEADBEEF;
  EXPECT_EQ(status.QueryStatus(&elapsed), 1);
  EXPECT_EQ(status.m_lStatus, 1);
  EXPECT_LT(elapsed, 1000u);
  status.Reset();
  EXPECT_EQ(status.m_lStatus, 0);
  EXPECT_EQ(status.QueryStatus(nullptr), 1);
  EXPECT_TRUE(status.Send(0));

  CAF_QueryServerStatus copy(status);
  EXPECT_EQ(copy.m_lStatus, 1);
  CAF_QueryServerStatus& same = copy;  // self-assignment, unseen by the compiler's warning
  copy = same;
  EXPECT_EQ(copy.m_lStatus, 1);
  CAF_QueryServerStatus fresh;
  copy = fresh;
  EXPECT_EQ(copy.m_lStatus, 0);
}

namespace {

// Delivery that takes 40 ms of ticks; started just below the wrap of the
// counter, so the query's end reading lies past the wrap.
class CSlowStatus : public CAF_QueryServerStatus {
 public:
  BOOL Send(DWORD argument) override {
    DWORD now = GetTickCount();
    platform_test::SetTickCount(now + 40);
    wrapped = now + 40 < now;
    return CAF_QueryServerStatus::Send(argument);
  }
  bool wrapped = false;
};

}  // namespace

TEST(QueryServerStatus, ElapsedTimeIsRightAcrossTheTickWrap) {
  platform_test::SetTickCount(0xFFFFFFF0);
  CSlowStatus status;
  DWORD elapsed = 0;
  EXPECT_EQ(status.QueryStatus(&elapsed), 1);
  EXPECT_TRUE(status.wrapped);
  EXPECT_GE(elapsed, 40u);
  EXPECT_LT(elapsed, 1000u);
}

namespace {

class CCountingService : public CAF_ManageService {
 public:
  void OnOperation0() override { ++calls0; }
  void OnOperation1() override {
    ++calls1;
    m_lResult = 42;  // a derived class may report through the result
  }
  int calls0 = 0;
  int calls1 = 0;
};

}  // namespace

TEST(ManageService, OperationCodesSelectTheHooks) {
  CCountingService service;
  EXPECT_EQ(service.ManageService(u"svc", 1), 42);
  EXPECT_EQ(service.calls1, 1);
  EXPECT_EQ(service.ManageService(u"svc", 1), 42);
  EXPECT_EQ(service.calls1, 2);
  EXPECT_EQ(service.calls0, 0);
  service.ManageService(u"svc", 0);
  EXPECT_EQ(service.calls0, 1);
  service.ManageService(u"svc", 7);
  service.ManageService(u"svc", -1);
  EXPECT_EQ(service.calls0, 1);
  EXPECT_EQ(service.calls1, 2);

  // In this class the hooks are empty and the result stays 0.
  for (LONG code : {0, 1, 7}) {
    SCOPED_TRACE(code);
    CAF_ManageService plain;
    EXPECT_EQ(plain.ManageService(u"kalVNCSrv", code), 0);
    EXPECT_EQ(plain.m_strServiceName, u"kalVNCSrv");
    EXPECT_EQ(plain.m_lOperation, code);
  }

  CAF_ManageService a;
  a.m_strServiceName = CString(u"s");  // GCC 12 warns falsely (-Wrestrict) on the literal form under sanitizers
  a.m_lOperation = 1;
  a.m_lResult = 3;
  CAF_ManageService b(a);
  EXPECT_EQ(b.m_strServiceName, u"s");
  EXPECT_EQ(b.m_lOperation, 1);
  EXPECT_EQ(b.m_lResult, 3);
}

TEST(SetSystemTime, TheDeviceClockReadsTheSetTimeAndTheHostClockIsUntouched) {
  TempStateDir dir;
  CAF_SetSystemTime command;
  SYSTEMTIME zero{};
  EXPECT_EQ(std::memcmp(&command.m_Time, &zero, sizeof zero), 0);
  EXPECT_EQ(command.m_lResult, 0);

  SYSTEMTIME set{2009, 3, 0, 15, 12, 0, 0, 0};
  EXPECT_NE(command.SetTime(set), 0);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_EQ(now.wYear, 2009);
  EXPECT_EQ(now.wMonth, 3);
  EXPECT_EQ(now.wDay, 15);
  EXPECT_EQ(now.wHour, 12);
  EXPECT_LE(now.wMinute, 1);
  // The host clock has not moved back to 2009.
  EXPECT_GT(std::time(nullptr), 1600000000);

  SYSTEMTIME invalid = set;
  invalid.wMonth = 13;
  CAF_SetSystemTime rejected;
  EXPECT_EQ(rejected.SetTime(invalid), 0);
  GetSystemTime(&now);
  EXPECT_EQ(now.wYear, 2009);

  CAF_SetSystemTime copy;
  copy = command;
  EXPECT_EQ(copy.m_Time.wYear, 2009);
  EXPECT_EQ(copy.m_lResult, command.m_lResult);
}
