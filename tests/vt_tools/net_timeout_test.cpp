/*
 * Checks two timeouts, in milliseconds, against settings files that the tests write. GetNetTimeout
 * follows the file at every call, while GetNetModuleTimeout keeps its first result until it is
 * reset.
 */
#include "vt_tools/net_timeout.h"

#include <gtest/gtest.h>

#include "tests/vt_tools/profile_fixture.h"

namespace {

class NetTimeoutTest : public ProgramDirTest {
 protected:
  // The kept value outlives a test, so it is dropped both before and after.
  NetTimeoutTest() { vt_test::ResetNetModuleTimeout(); }
  ~NetTimeoutTest() override { vt_test::ResetNetModuleTimeout(); }
};

}  // namespace

TEST_F(NetTimeoutTest, NetTimeoutDefaultAndFloor) {
  struct Case {
    const char* content;  // null: no file
    DWORD expected;
  } cases[] = {
      {nullptr, 30000},
      {"[NETZ]\r\nOTHER=1\r\n", 30000},
      {"[NETZ]\r\nNET_TIMEOUT_MSEC=1000\r\n", 5000},
      {"[NETZ]\r\nNET_TIMEOUT_MSEC=4999\r\n", 5000},
      {"[NETZ]\r\nNET_TIMEOUT_MSEC=5000\r\n", 5000},
      {"[NETZ]\r\nNET_TIMEOUT_MSEC=45000\r\n", 45000},
      {"[NETZ]\r\nNET_TIMEOUT_MSEC=-1\r\n", 4294967295u},  // the floor applies to the unsigned value
      {"[netz]\r\nnet_timeout_msec=12000 \r\n", 12000},
      {"[NETZ]\r\nNET_TIMEOUT_MSEC=abc\r\n", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content != nullptr ? c.content : "(no file)");
    if (c.content != nullptr) Store("KALON6.INI", c.content);
    EXPECT_EQ(GetNetTimeout(), c.expected);
  }
}

TEST_F(NetTimeoutTest, ModuleTimeoutIsFixedAtFirstUse) {
  Store("kalon6.ini", "[NETZ]\r\nNET_TIMEOUT_MSEC=12000\r\n");  // the file name's case does not matter
  EXPECT_EQ(GetNetModuleTimeout(), 12000u);
  Store("kalon6.ini", "[NETZ]\r\nNET_TIMEOUT_MSEC=20000\r\nNET_NETMODULTIMEOUT_MSEC=7000\r\n");
  EXPECT_EQ(GetNetTimeout(), 20000u);
  EXPECT_EQ(GetNetModuleTimeout(), 12000u);
  vt_test::ResetNetModuleTimeout();
  // Its own key wins over NET_TIMEOUT_MSEC; without one, as above, that value serves.
  EXPECT_EQ(GetNetModuleTimeout(), 7000u);
  vt_test::ResetNetModuleTimeout();
  Store("kalon6.ini", "[NETZ]\r\nNET_NETMODULTIMEOUT_MSEC=100\r\n");
  EXPECT_EQ(GetNetModuleTimeout(), 5000u);
}
