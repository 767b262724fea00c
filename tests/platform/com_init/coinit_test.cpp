/*
 * Checks that COM initialisation is counted separately for each thread, that a thread must undo it
 * fully before changing its model, and that a failure forced by the test hook is not counted.
 */
#include "platform/com_init/coinit.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CoInitializeEx, CountsPerThreadAndRefusesTheOtherModel) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
  // The refused call does not count, so two CoUninitialize calls bring the thread back to zero.
  EXPECT_EQ(CoInitializeCount(), 2);
  std::thread([] {
    EXPECT_EQ(CoInitializeCount(), 0);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
  }).join();
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitializeCount(), 0);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  CoUninitialize();
}

TEST(CoInitializeEx, TestHookMakesItFail) {
  platform_test::SetCoInitializeFailure(E_FAIL);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), E_FAIL);
  EXPECT_EQ(CoInitializeCount(), 0);
  platform_test::SetCoInitializeFailure(S_OK);
}
