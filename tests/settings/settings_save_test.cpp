// Writing the settings record back to the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "progress/progress_job.h"
#include "settings/vnc_server_settings.h"
#include "tests/support/settings_values.h"
#include "tests/support/temp_state_dir.h"

namespace {

class SettingsSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::CloseRegistry();
    progress_test::SetPositionLog(&positions_);
  }
  void TearDown() override {
    progress_test::SetPositionLog(nullptr);
    platform_test::CloseRegistry();
  }
  TempStateDir state_;
  std::vector<int> positions_;
};


TEST_F(SettingsSaveTest, CreatesTheKeyWritesAllSevenValuesAndReportsFourPositions) {
  CVncServerSettings s;
  s.SetLocalInputsPriorityTime(-5);
  s.SetDebugLevel(10);
  CProgressJob job;
  int counter = 1000;
  EXPECT_TRUE(s.Save(job, &counter));
  EXPECT_EQ(counter, 1004);
  EXPECT_EQ(positions_, (std::vector<int>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(s.GetSaveError(), 0u);
  const std::pair<const char16_t*, DWORD> expected[] = {
      {u"EnableHTTPDaemon", 1}, {u"EnableFileTransfers", 0}, {u"InputsEnabled", 1}, {u"LocalInputsPriority", 0},
      {u"LocalInputsPriorityTime", 0xFFFFFFFB}, {u"DebugMode", 2}, {u"DebugLevel", 10}};
  for (auto& [name, value] : expected) {
    SCOPED_TRACE(CString(name).ToUtf8());
    DWORD type = 0;
    EXPECT_EQ(StoredSetting(name, &type), LittleEndian(value));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  }
  // The placeholders write nothing.
  EXPECT_FALSE(StoredSetting(u"Password"));
  EXPECT_FALSE(StoredSetting(u"PasswordViewOnly"));
}

TEST_F(SettingsSaveTest, ChangedPasswordsAreWrittenAsTheirEightBytesAndPlaceholdersKeepStoredOnes) {
  CVncServerSettings first;
  first.SetPassword(u"");
  first.SetPasswordViewOnly(u"viewer");
  CProgressJob job;
  int counter = 0;
  ASSERT_TRUE(first.Save(job, &counter));
  DWORD type = 0;
  auto password = StoredSetting(u"Password", &type);
  ASSERT_TRUE(password);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(*password, std::vector<BYTE>(first.GetPasswordField(), first.GetPasswordField() + 8));
  auto viewOnly = StoredSetting(u"PasswordViewOnly");
  ASSERT_TRUE(viewOnly);
  EXPECT_EQ(*viewOnly, std::vector<BYTE>(first.GetPasswordViewOnlyField(), first.GetPasswordViewOnlyField() + 8));

  CVncServerSettings second;  // placeholders: the stored passwords stay
  second.SetDebugMode(0);
  ASSERT_TRUE(second.Save(job, &counter));
  EXPECT_EQ(StoredSetting(u"Password"), password);
  EXPECT_EQ(StoredSetting(u"PasswordViewOnly"), viewOnly);
  EXPECT_EQ(StoredSetting(u"DebugMode"), LittleEndian(0));
}

TEST_F(SettingsSaveTest, AStoreThatRefusesEveryWriteFailsTheSaveWithItsReasonAfterRunningToTheEnd) {
  std::string db = std::string(std::getenv("DEVICE_STATE_DIR")) + "/registry.db";
  std::ofstream(db, std::ios::binary) << std::string(4096, 'x');
  CVncServerSettings s;
  s.SetPassword(u"abc");
  CProgressJob job;
  int counter = 1000;
  EXPECT_FALSE(s.Save(job, &counter));
  EXPECT_EQ(counter, 1004);
  EXPECT_EQ(positions_.size(), 4u);
  EXPECT_EQ(s.GetSaveError(), static_cast<DWORD>(ERROR_BADDB));
}

}  // namespace
