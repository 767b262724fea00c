// The progress window on the terminal display, over the configuration
// dialog: a golden picture of the save's window, and the busy animation
// moving in both of its modes.
#include <set>

#include "platform/windows/display_link.h"
#include "tests/progress/progress_fixture.h"
#include "tests/support/screen_snapshot.h"
#include "tools/dlgtest/dialog_runner.h"

namespace {
CWinApp theApp;
}

CWinApp& TestApp() { return theApp; }

namespace {

const std::string kSnapshots = std::string(QUINTARA_SOURCE_DIR) + "/tests/progress/snapshots/";
constexpr int kColumns = 86, kRows = 24;
constexpr UINT kConfigurationDialog = 30005;

INT_PTR PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theApp.m_nThreadID = GetCurrentThreadId();
    display_link::SetScreenSize(TerminalScreenPixels(columns_, kRows));
    // The configuration dialog behind, as the program shows it.
    config_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(kConfigurationDialog), nullptr, &PlainDialog, 0);
    ASSERT_NE(config_, nullptr);
    ShowWindow(config_, SW_SHOW);
    Pump();
  }
  void TearDown() override {
    DestroyWindow(config_);
    platform_test::SetPlatformVersion(6, 0);
    progress_test::ForgetPlatformFindings();
  }
  HWND config_ = nullptr;
  int columns_ = kColumns;
};

// The same on the common 80-column terminal, where cells are squeezed.
class NarrowScreenTest : public ScreenTest {
 protected:
  NarrowScreenTest() { columns_ = 80; }
};

// The save's progress window, half way, over the dialog: the terminal's picture.
CellScreen SaveHalfWay(int columns) {
  CProgressJob job(false, 0u, IDS_SAVING_SETTINGS, 0, 1900, 0u, 0, 0);
  job.SetStep(1);
  job.Start();
  job.SetPos(950);
  MakeJobsDue();
  // Created at one tick; painted before the next (timers come after painting).
  WaitTicks(3);
  EXPECT_NE(ShownWindow(), nullptr);
  Pump();
  return RenderScreenOnTerminal(columns, kRows);
}

TEST_F(ScreenTest, TheSaveProgressWindowOverTheConfigurationDialog) {
  ExpectSnapshot(kSnapshots, "save_over_configuration_86x24", SaveHalfWay(kColumns));
}

TEST_F(NarrowScreenTest, TheSaveProgressWindowShowsItsWholeTitleOnEightyColumns) {
  CellScreen cells = SaveHalfWay(columns_);
  EXPECT_NE(cells.Text().find("Please wait..."), std::string::npos) << cells.Text();
  ExpectSnapshot(kSnapshots, "save_over_configuration_80x24", cells);
}

// Columns of the rows below the "Progress:" label that show a running bar
// (the marquee's highlight, or the hand-drawn blocks' blue).
std::set<int> BarCells(const CellScreen& cells) {
  std::set<int> found;
  for (int r = 0; r + 2 < cells.rows(); ++r) {
    if (cells.RowText(r).find("Progress:") == std::string::npos) continue;
    for (int row = r + 1; row <= r + 2; ++row)
      for (int c = 0; c < cells.columns(); ++c)
        if (cells.at(c, row).bg == 0x000080 || cells.at(c, row).bg == 0x0000FF) found.insert(c);
  }
  return found;
}

TEST_F(ScreenTest, ABusyJobMovesInBothDisplayModes) {
  struct Case {
    const char* name;
    DWORD major, minor;
  } cases[] = {{"the bar's own marquee", 6, 0}, {"hand-drawn blocks", 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_test::SetPlatformVersion(c.major, c.minor);
    progress_test::ForgetPlatformFindings();
    // A new working thread: its progress thread's dialog looks at the version.
    Worker worker;
    CProgressJob* job = nullptr;
    worker.Run([&] { job = new CProgressJob(true, u"Busy", nullptr, 0, 0, nullptr, 0, 0); });
    MakeJobsDue();
    std::set<int> first, second;
    // Long enough for the blocks to have entered the bar.
    worker.Run([&] { WaitTicks(8); });
    Pump();
    first = BarCells(RenderScreenOnTerminal(kColumns, kRows));
    worker.Run([&] { WaitTicks(3); });
    second = BarCells(RenderScreenOnTerminal(kColumns, kRows));
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);
    worker.Run([&] { delete job; });
  }
}

}  // namespace
