// A program that ends while its progress window is up: the manager ends the
// progress thread before the display goes, the process ends promptly and the
// terminal is given back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/terminal/pty_session.h"

namespace {

constexpr int kBoundMs = 10000;

bool Restored(const termios& modes) { return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO); }

// Runs the probe on a pseudo-terminal with DEVICE_DISPLAY set to `display` (null: unset).
bool StartProbe(PtySession& pty, const char* display) {
  return pty.Start(86, 24, [display](int report) {
    dup2(report, 3);
    if (display != nullptr) setenv("DEVICE_DISPLAY", display, 1);
    else unsetenv("DEVICE_DISPLAY");
    execl(PROBE_PATH, PROBE_PATH, static_cast<char*>(nullptr));
    return 127;
  });
}

TEST(ProgressExit, OnTheTerminalTheProgramEndsPromptlyAndGivesTheTerminalBack) {
  PtySession pty;
  ASSERT_TRUE(StartProbe(pty, nullptr));
  EXPECT_TRUE(pty.WaitForReport("shown", kBoundMs));
  int status = pty.WaitExit(kBoundMs);
  ASSERT_NE(status, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(pty.output().find("Saving settings"), std::string::npos);
  EXPECT_TRUE(Restored(pty.Modes()));
  EXPECT_NE(pty.output().rfind("\x1b[?1049l"), std::string::npos);  // left the alternate screen
}

TEST(ProgressExit, HeadlessTheProgramEndsPromptly) {
  PtySession pty;
  ASSERT_TRUE(StartProbe(pty, "headless"));
  EXPECT_TRUE(pty.WaitForReport("shown", kBoundMs));
  int status = pty.WaitExit(kBoundMs);
  ASSERT_NE(status, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
