// The two message boxes a person can meet over the configuration dialog, as
// the terminal display shows them at the common terminal sizes: golden
// screens (tests/support/screen_snapshot.h). After a deliberate change of a
// message's text, rewrite them with
//   QUINTARA_UPDATE_SNAPSHOTS=1 build/bin/config_dialog_tests --gtest_filter='MessageBoxScreen*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "admin_commands/status_command.h"
#include "platform/base/systime.h"
#include "platform/display/headless_testing.h"
#include "platform/registry/registry_status.h"
#include "platform/windows/display_link.h"
#include "resources/resource.h"
#include "tests/config_dialog/program_driver.h"
#include "tests/support/screen_snapshot.h"
#include "tools/dlgtest/dialog_runner.h"

namespace {

const std::string kSnapshots = std::string(QUINTARA_SOURCE_DIR) + "/tests/config_dialog/snapshots/";

struct TerminalSize {
  int columns, rows;
};
constexpr TerminalSize kSizes[] = {{80, 24}, {86, 24}, {100, 32}};

std::string SizeName(TerminalSize size) { return std::to_string(size.columns) + "x" + std::to_string(size.rows); }

// The screen once the box's OK button shows and nothing has changed for a
// moment (the box paints on the program's thread).
CellScreen SettledScreen(TerminalSize size) {
  const DWORD start = GetTickCount();
  for (;;) {
    uint64_t seen = display_link::ChangeCount();
    CellScreen cells = RenderScreenOnTerminal(size.columns, size.rows);
    bool painted = cells.Text().find("OK") != std::string::npos;
    bool quiet = !display_link::WaitForChange(seen, 100);
    if ((painted && quiet) || GetTickCount() - start > 5000) return cells;
  }
}

// The failed-save message names the registry file, whose folder has a new
// random name each run: the name's last six letters read XXXXXX in the
// snapshot (the same width, so the text wraps alike).
CellScreen WithFixedStateFolder(CellScreen cells) {
  std::string folder = std::getenv("DEVICE_STATE_DIR");
  folder = folder.substr(folder.find_last_of('/') + 1);
  for (int row = 0; row < cells.rows(); ++row) {
    for (int column = 0; column + static_cast<int>(folder.size()) <= cells.columns(); ++column) {
      bool match = true;
      for (size_t i = 0; i < folder.size() && match; ++i)
        match = cells.at(column + static_cast<int>(i), row).ch == static_cast<char32_t>(folder[i]);
      if (!match) continue;
      for (size_t i = folder.size() - 6; i < folder.size(); ++i) cells.at(column + static_cast<int>(i), row).ch = U'X';
    }
  }
  return cells;
}

class MessageBoxScreen : public ProgramTest {
 protected:
  // Runs the program on a screen of `size`, lets `bringBox` open a message
  // box and compares the screen with the snapshot `name`_`size`.
  // `beforeDialog` answers what shows before the dialog does.
  void ExpectBoxScreen(const std::string& name, TerminalSize size, const std::function<void()>& bringBox,
                       const std::function<void()>& beforeDialog = nullptr) {
    SCOPED_TRACE(SizeName(size));
    display_link::SetScreenSize(TerminalScreenPixels(size.columns, size.rows));
    RunProgram([&] {
      if (beforeDialog) beforeDialog();
      ASSERT_NE(Dialog(), nullptr);
      bringBox();
      HWND box = MessageBoxOver(kDialogTitle, 5000);
      ASSERT_NE(box, nullptr);
      ExpectSnapshot(kSnapshots, name + "_" + SizeName(size), WithFixedStateFolder(SettledScreen(size)));
      headless::Key(VK_RETURN);
      headless::Key(VK_ESCAPE);
    });
    dialog_ = nullptr;
  }
};

TEST_F(MessageBoxScreen, TheEmptyPasswordWarningOverTheDialog) {
  for (TerminalSize size : kSizes) {
    ExpectBoxScreen("empty_password_warning", size, [&] {
      for (int i = 0; i < 8; ++i) headless::Key(VK_BACK);  // empties the primary field, which has the focus
      headless::Key(VK_TAB);
    });
  }
}

TEST_F(MessageBoxScreen, TheFailedSaveMessageOverTheDialog) {
  for (TerminalSize size : kSizes) {
    platform_test::CloseRegistry();
    std::ofstream(std::string(std::getenv("DEVICE_STATE_DIR")) + "/registry.db", std::ios::binary)
        << std::string(8192, 'x');
    ExpectBoxScreen(
        "save_failed", size, [&] { headless::Key(VK_RETURN); },
        [&] {
          // The damaged store is reported first, before the dialog shows the defaults.
          HWND start = MessageBoxOver(kDialogTitle, 5000);
          ASSERT_NE(start, nullptr);
          headless::Key(VK_RETURN);
          headless::WaitForWindowGone(start);
        });
  }
}

TEST_F(MessageBoxScreen, TheRefusalAtStartOnAnEightyColumnTerminal) {
  admin_test::SetExecutedStatus(0);
  const TerminalSize size{80, 24};
  display_link::SetScreenSize(TerminalScreenPixels(size.columns, size.rows));
  RunProgram([&] {
    // Captioned with the program's name: here, the test's.
    HWND box = headless::WaitForWindow(u"config_dialog_tests");
    ASSERT_NE(box, nullptr);
    ExpectSnapshot(kSnapshots, "service_not_started_80x24", SettledScreen(size));
    headless::Key(VK_RETURN);
    EXPECT_TRUE(headless::WaitForWindowGone(box));
  });
  admin_test::SetExecutedStatus(1);
}

}  // namespace
