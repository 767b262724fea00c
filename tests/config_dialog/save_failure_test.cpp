// A save the registry refuses: the user is told why, nothing is lost, and
// the dialog stays open for another try or Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/display/headless_testing.h"
#include "platform/framework/afxwin.h"
#include "resources/resource.h"
#include "tests/config_dialog/program_driver.h"

namespace {

using SaveFailureTest = ProgramTest;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SaveFailureTest, DamagedRegistryShowsWhyKeepsTheDialogOpenWithItsRulesAndIsNotWritten) {
  std::string db = std::string(std::getenv("DEVICE_STATE_DIR")) + "/registry.db";
  std::string damaged(8192, 'x');
  std::ofstream(db, std::ios::binary) << damaged;

  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    headless::Click(Control(IDC_BLOCK_REMOTE_INPUT));
    headless::Key(VK_RETURN);
    HWND box = MessageBoxOver(kDialogTitle, 5000);
    ASSERT_NE(box, nullptr);
    CString text = MessageText(box);
    EXPECT_NE(text.Find(u"could not be saved"), -1) << text.ToUtf8();
    EXPECT_NE(text.Find(u"damaged"), -1) << text.ToUtf8();
    EXPECT_NE(headless::FindControl(box, 20), nullptr);  // the stop icon
    headless::Key(VK_RETURN);
    // Still open, and looking as its rules say.
    EXPECT_TRUE(IsWindowVisible(Dialog()));
    EXPECT_FALSE(Enabled(IDC_ENABLE_SERVICE));
    EXPECT_FALSE(Enabled(IDC_ENABLE_FILETRANSFERS));
    EXPECT_FALSE(Enabled(ID_HELP));
    EXPECT_TRUE(Enabled(IDC_LOG_DETAILED));
    EXPECT_FALSE(Enabled(IDC_BLOCK_ON_LOCAL_ACTIVITY));
    EXPECT_FALSE(Enabled(IDC_INACTIVITY_TIMEOUT));
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Checked(IDC_BLOCK_REMOTE_INPUT));  // the user's change is still there
    headless::Click(Control(IDCANCEL));
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
  });
  EXPECT_EQ(ReadFile(db), damaged);
}

}  // namespace
