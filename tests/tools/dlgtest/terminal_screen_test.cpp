// dlgtest on a real terminal emulator: what a person sees after resizing the
// terminal, pressing Ctrl+L or suspending the program with Ctrl+Z.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/terminal_display/screen_composer.h"
#include "tests/support/temp_state_dir.h"
#include "tests/support/tmux_screen.h"
#include "tools/dlgtest/dialog_runner.h"
#include "tools/dlgtest/script_loader.h"

namespace {

constexpr int kWaitMs = 10000;
const std::string kScript = std::string(QUINTARA_SOURCE_DIR) + "/resources/kalVNCCfg.rc";

// The configuration dialog as the terminal display composes it on a
// terminal of that size.
std::string Expected(int columns, int rows) {
  static ResourceSet* set = [] {
    auto* s = new ResourceSet;
    std::string error;
    if (!LoadResourceScript(kScript, s, &error)) ADD_FAILURE() << error;
    RegisterResources(*s);
    return s;
  }();
  return TrimmedText(RenderDialogOnTerminal(set->dialogs.at(30005), nullptr, columns, rows));
}

class TerminalScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!TmuxScreen::Available(&why)) GTEST_SKIP() << why;
  }
  // Waits until the terminal shows exactly `expected`; on a time-out the
  // failure shows both pictures.
  void ExpectScreen(const std::string& expected) {
    if (tmux_.WaitFor([&](const std::string& text) { return text == expected; }, kWaitMs)) return;
    ADD_FAILURE() << "the terminal shows\n" << tmux_.Text() << "instead of\n" << expected;
  }

  TempStateDir state_;
  TmuxScreen tmux_;
};

TEST_F(TerminalScreen, EveryResizeRedrawsTheWholeDialogAtTheNewSize) {
  ASSERT_TRUE(tmux_.Start(100, 30, {DLGTEST_PATH, kScript, "30005"}));
  ExpectScreen(Expected(100, 30));
  // Shrinking once left rows cut at the old width, without their right border.
  for (auto [columns, rows] : {std::pair{80, 24}, {120, 40}, {86, 24}, {81, 25}}) {
    SCOPED_TRACE(testing::Message() << columns << " x " << rows);
    tmux_.Resize(columns, rows);
    ExpectScreen(Expected(columns, rows));
  }
  tmux_.Keys({"Escape"});
  EXPECT_EQ(tmux_.WaitExit(kWaitMs), 2);
}

TEST_F(TerminalScreen, CtrlLRepaintsWhatAnotherProgramWroteOver) {
  ASSERT_TRUE(tmux_.Start(86, 24, {DLGTEST_PATH, kScript, "30005"}));
  ExpectScreen(Expected(86, 24));
  // Another program writes to the same terminal (a message, a background job).
  {
    FILE* tty = fopen(tmux_.Format("#{pane_tty}").c_str(), "w");
    ASSERT_NE(tty, nullptr);
    fputs("\x1b[5;5HSPOILT SPOILT SPOILT\x1b[12;30HSPOILT", tty);
    fclose(tty);
  }
  ASSERT_TRUE(tmux_.WaitForText("SPOILT", kWaitMs));
  tmux_.Keys({"C-l"});
  ExpectScreen(Expected(86, 24));
  tmux_.Keys({"Enter"});
  EXPECT_EQ(tmux_.WaitExit(kWaitMs), 1);
}

TEST_F(TerminalScreen, CtrlZGivesTheShellItsTerminalBackAndFgRedraws) {
  // A shell with job control, as a person has.
  ASSERT_TRUE(tmux_.Start(86, 24, {"/bin/sh", "-i"}, {"PS1=prompt$ ", "ENV="}));
  ASSERT_TRUE(tmux_.WaitForText("prompt$", kWaitMs)) << tmux_.Text();
  tmux_.Literal(std::string(DLGTEST_PATH) + " " + kScript + " 30005\n");
  ExpectScreen(Expected(86, 24));
  EXPECT_EQ(tmux_.Format("#{alternate_on} #{mouse_any_flag}"), "1 1");

  tmux_.Keys({"C-z"});
  ASSERT_TRUE(tmux_.WaitForText("Stopped", kWaitMs)) << tmux_.Text();
  // The shell's screen, no mouse reports, and line editing with echo.
  EXPECT_EQ(tmux_.Format("#{alternate_on} #{mouse_any_flag}"), "0 0");
  tmux_.Literal("stty -a | tr ' ' '\\n' | grep -x -e -icanon -e icanon -e echo -e -echo | tr '\\n' ' '; echo END\n");
  ASSERT_TRUE(tmux_.WaitForText("icanon echo END", kWaitMs)) << tmux_.Text();

  tmux_.Literal("fg\n");
  ExpectScreen(Expected(86, 24));
  EXPECT_EQ(tmux_.Format("#{alternate_on} #{mouse_any_flag}"), "1 1");
  // Still answering keys: Escape cancels.
  tmux_.Keys({"Escape"});
  ASSERT_TRUE(tmux_.WaitForText("prompt$", kWaitMs)) << tmux_.Text();
  tmux_.Literal("echo exit=$?\n");
  EXPECT_TRUE(tmux_.WaitForText("exit=2", kWaitMs)) << tmux_.Text();
}

}  // namespace

namespace {

TEST_F(TerminalScreen, BehindTheTooSmallNoticeKeysRingTheBellAndReachNoWindow) {
  ASSERT_TRUE(tmux_.Start(60, 20, {DLGTEST_PATH, kScript, "30005"}));
  ASSERT_TRUE(tmux_.WaitForText("too small", kWaitMs)) << tmux_.Text();
  // Pressed blind: Space would toggle a check box, Enter would end the dialog with OK.
  tmux_.Keys({"Tab", "Space", "Tab", "Space", "Enter"});
  // The terminal shows nothing of what the program does with them: a short
  // wait lets it read them before the resize makes the dialog fit.
  usleep(300 * 1000);
  tmux_.Resize(86, 24);
  ExpectScreen(Expected(86, 24));
  tmux_.Keys({"Escape"});
  EXPECT_EQ(tmux_.WaitExit(kWaitMs), 2);
}

}  // namespace
