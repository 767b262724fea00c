// The configuration program as a person starts it: in a terminal (a
// pseudo-terminal here), typing and pressing Enter or Escape, then reading
// the registry back. The process must end soon after OK and after Cancel and
// leave the terminal as it found it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "settings/vnc_server_settings.h"
#include "tests/platform/terminal/pty_session.h"
#include "tests/support/child_process.h"
#include "tests/support/settings_values.h"
#include "tests/support/temp_state_dir.h"

namespace {

constexpr int kWaitMs = 10000;

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
bool Restored(const termios& modes) { return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO); }

class ProgramInTerminal : public ::testing::Test {
 protected:
  void SetUp() override { platform_test::CloseRegistry(); }
  void TearDown() override { platform_test::CloseRegistry(); }

  // Starts the program on an 86 x 24 terminal and waits for its dialog.
  void Start() {
    ASSERT_TRUE(pty_.StartProgram(86, 24, {KALVNCCFG_PATH}));
    ASSERT_TRUE(pty_.WaitForOutput("Enable file transfers", kWaitMs)) << pty_.output();
  }
  void ExpectEndedCleanly(int exitCode) {
    int status = pty_.WaitExit(kWaitMs);
    EXPECT_EQ(ExitCode(status), exitCode) << pty_.output();
    EXPECT_NE(pty_.output().rfind("\x1b[?1049l"), std::string::npos);  // left the alternate screen
    EXPECT_TRUE(Restored(pty_.Modes()));
  }
  std::optional<std::vector<BYTE>> Stored(LPCWSTR name) {
    platform_test::CloseRegistry();  // see what the program wrote
    return StoredSetting(name);
  }

  TempStateDir state_;
  PtySession pty_;
};

TEST_F(ProgramInTerminal, TypingAPasswordAndEnterSavesAndEnds) {
  Start();
  pty_.Write("pw123456");
  ASSERT_TRUE(pty_.WaitForOutput("********", kWaitMs)) << pty_.output();
  pty_.Write("\r");
  ExpectEndedCleanly(0);
  EXPECT_EQ(Stored(u"Password"), EncodedPassword(u"pw123456"));
  EXPECT_EQ(Stored(u"DebugMode"), (std::vector<BYTE>{2, 0, 0, 0}));
  EXPECT_FALSE(Stored(u"PasswordViewOnly"));
}

TEST_F(ProgramInTerminal, EscapeEndsWithoutWriting) {
  Start();
  pty_.Write("\x1b");
  ExpectEndedCleanly(1);
  EXPECT_FALSE(Stored(u"DebugMode"));
}

TEST_F(ProgramInTerminal, ANinthPasswordCharacterRingsTheBell) {
  Start();
  size_t seen = pty_.output().size();
  // The first replaces the selected placeholder; keys arrive in order, so
  // the ninth meets the full field.
  pty_.Write("abcdefghi");
  EXPECT_TRUE(pty_.WaitForOutput("\a", kWaitMs, seen)) << testing::PrintToString(pty_.output().substr(seen));
  pty_.Write("\x1b");
  ExpectEndedCleanly(1);
  EXPECT_FALSE(Stored(u"Password"));
}

TEST(ProgramCommandLine, HelpSaysWhatItDoesAndNoUsableDisplayEndsAtOnce) {
  ChildResult help = RunChild(KALVNCCFG_PATH, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word : {"DEVICE_DISPLAY", "registry.db", "reg query", "Exit status"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;

  // Standard input and output are pipes here: nobody could answer the dialog.
  ChildResult none = RunChild(KALVNCCFG_PATH, {});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("terminal"), std::string::npos) << none.err;

  setenv("DEVICE_DISPLAY", "headless", 1);
  ChildResult headless = RunChild(KALVNCCFG_PATH, {});
  unsetenv("DEVICE_DISPLAY");
  EXPECT_EQ(headless.exitCode, 2);
  EXPECT_NE(headless.err.find("headless"), std::string::npos) << headless.err;

  // A usage error has a code of its own, apart from Cancel (1) and no display (2).
  ChildResult unknown = RunChild(KALVNCCFG_PATH, {"--frobnicate"});
  EXPECT_EQ(unknown.exitCode, 3);
  EXPECT_NE(unknown.err.find("--help"), std::string::npos) << unknown.err;
}

}  // namespace
