// A save the registry refuses: the user is told that nothing was saved, why,
// and what to do about it; the store keeps the old settings whole; the dialog
// stays open, and OK tries again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/display/headless_testing.h"
#include "platform/framework/afxwin.h"
#include "platform/registry/reg_batch.h"
#include "platform/registry/registry_status.h"
#include "progress/progress_job.h"
#include "resources/resource.h"
#include "settings/vnc_server_settings.h"
#include "tests/config_dialog/program_driver.h"
#include "tests/support/failing_disk.h"
#include "tests/support/settings_values.h"

namespace {

class SaveFailureTest : public ProgramTest {
 protected:
  std::string Database() const { return std::string(std::getenv("DEVICE_STATE_DIR")) + "/registry.db"; }

  // Saves the first configuration, as an earlier run of the program would have.
  void StoreFirstConfiguration() {
    ASSERT_TRUE(SaveVariant(0));
    before_ = StoredSettings();
  }

  // The person changes a box and presses OK; the save fails.
  // Returns the text of the message that says so, after closing it.
  CString ChangeSaveAndReadTheFailure() {
    if (Dialog() == nullptr) return CString();
    headless::Click(Control(IDC_BLOCK_REMOTE_INPUT));
    headless::Key(VK_RETURN);
    HWND box = MessageBoxOver(kDialogTitle, 15000);
    if (box == nullptr) return CString();
    CString text = MessageText(box);
    headless::Key(VK_RETURN);
    return text;
  }

  void ExpectNothingSavedNaming(const CString& text, const char16_t* advice) {
    EXPECT_NE(text.Find(u"not saved: nothing was changed"), -1) << text.ToUtf8();
    EXPECT_NE(text.Find(CString::FromUtf8(Database())), -1) << text.ToUtf8();
    EXPECT_NE(text.Find(advice), -1) << text.ToUtf8();
  }

  StoredSettingsMap before_;
};

TEST_F(SaveFailureTest, AWriteRefusedAtTheFirstMiddleOrLastValueSavesNothingAndSaysSo) {
  StoreFirstConfiguration();
  // The batch itself, then each value's write (seven values: the passwords
  // are unchanged, and the key exists): the first, one in the middle, the last.
  for (int point : {0, 1, 4, 7}) {
    SCOPED_TRACE(testing::Message() << "refused from write " << point);
    dialog_ = nullptr;  // each run has a dialog of its own
    RunProgram([&] {
      ASSERT_NE(Dialog(), nullptr);
      platform_test::FailRegistryWritesAfter(point);
      CString text = ChangeSaveAndReadTheFailure();
      EXPECT_FALSE(text.IsEmpty()) << "no failure reported when refused from write " << point;
      ExpectNothingSavedNaming(text, u"locked");
      platform_test::FailRegistryWritesAfter(-1);
      EXPECT_TRUE(IsWindowVisible(Dialog()));
      headless::Key(VK_ESCAPE);
      EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
    });
    platform_test::FailRegistryWritesAfter(-1);
    EXPECT_EQ(StoredSettings(), before_);
  }
}

TEST_F(SaveFailureTest, AFullDiskAtTheFlushSavesNothingAndTheRetryLandsOnceThereIsRoom) {
  StoreFirstConfiguration();
  failing_disk::Install();
  platform_test::CloseRegistry();
  failing_disk::FailAfter(0, SQLITE_FULL);
  RunProgram([&] {
    ExpectNothingSavedNaming(ChangeSaveAndReadTheFailure(), u"is full");
    failing_disk::FailAfter(-1, SQLITE_IOERR);
    headless::Key(VK_RETURN);  // OK again
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog(), 15000));
  });
  failing_disk::FailAfter(-1, SQLITE_IOERR);
  StoredSettingsMap after = StoredSettings();
  EXPECT_NE(after, before_);
  EXPECT_EQ(after[u"InputsEnabled"], LittleEndian(0));
  EXPECT_EQ(after[u"DebugLevel"], before_[u"DebugLevel"]);
}

// Another process holds the store's write lock for longer than a save waits.
TEST_F(SaveFailureTest, AStoreLockedByAnotherProgramIsReportedAndOkTriesAgainOnceItIsFree) {
  StoreFirstConfiguration();
  platform_test::SetRegistryLockWait(300);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Database().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  RunProgram([&] {
    ExpectNothingSavedNaming(ChangeSaveAndReadTheFailure(), u"locked");
    EXPECT_EQ(StoredSettings(), before_);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    headless::Key(VK_RETURN);
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog(), 15000));
  });
  sqlite3_close(other);
  platform_test::SetRegistryLockWait(10000);
  EXPECT_EQ(StoredSettings()[u"InputsEnabled"], LittleEndian(0));
}

TEST_F(SaveFailureTest, ADamagedRegistryIsReportedAtStartAndAtTheSaveAndIsNotWritten) {
  std::string damaged(8192, 'x');
  std::ofstream(Database(), std::ios::binary) << damaged;

  RunProgram([&] {
    // Before the dialog shows the defaults: the store could not be read.
    HWND start = MessageBoxOver(kDialogTitle, 5000);
    ASSERT_NE(start, nullptr);
    CString startText = MessageText(start);
    EXPECT_NE(startText.Find(u"could not be read"), -1) << startText.ToUtf8();
    EXPECT_NE(startText.Find(CString::FromUtf8(Database())), -1) << startText.ToUtf8();
    EXPECT_NE(startText.Find(u"default settings"), -1) << startText.ToUtf8();
    headless::Key(VK_RETURN);

    ASSERT_NE(Dialog(), nullptr);
    headless::Click(Control(IDC_BLOCK_REMOTE_INPUT));
    headless::Key(VK_RETURN);
    HWND box = MessageBoxOver(kDialogTitle, 5000);
    ASSERT_NE(box, nullptr);
    CString text = MessageText(box);
    ExpectNothingSavedNaming(text, u"damaged");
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
  std::ifstream in(Database(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

}  // namespace
