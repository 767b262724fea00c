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
  std::optional<std::vector<BYTE>> Stored(LPCWSTR name, DWORD* type = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD t = 0, size = 32;
    std::vector<BYTE> data(size);
    LONG rc = RegQueryValueEx(key, name, nullptr, &t, data.data(), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    if (type != nullptr) *type = t;
    data.resize(size);
    return data;
  }
  TempStateDir state_;
  std::vector<int> positions_;
};

std::vector<BYTE> Le(DWORD v) {
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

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
    EXPECT_EQ(Stored(name, &type), Le(value));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  }
  // The placeholders write nothing.
  EXPECT_FALSE(Stored(u"Password"));
  EXPECT_FALSE(Stored(u"PasswordViewOnly"));
}

TEST_F(SettingsSaveTest, ChangedPasswordsAreWrittenAsTheirEightBytesAndPlaceholdersKeepStoredOnes) {
  CVncServerSettings first;
  first.SetPassword(u"");
  first.SetPasswordViewOnly(u"viewer");
  CProgressJob job;
  int counter = 0;
  ASSERT_TRUE(first.Save(job, &counter));
  DWORD type = 0;
  auto password = Stored(u"Password", &type);
  ASSERT_TRUE(password);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(*password, std::vector<BYTE>(first.GetPasswordField(), first.GetPasswordField() + 8));
  auto viewOnly = Stored(u"PasswordViewOnly");
  ASSERT_TRUE(viewOnly);
  EXPECT_EQ(*viewOnly, std::vector<BYTE>(first.GetPasswordViewOnlyField(), first.GetPasswordViewOnlyField() + 8));

  CVncServerSettings second;  // placeholders: the stored passwords stay
  second.SetDebugMode(0);
  ASSERT_TRUE(second.Save(job, &counter));
  EXPECT_EQ(Stored(u"Password"), password);
  EXPECT_EQ(Stored(u"PasswordViewOnly"), viewOnly);
  EXPECT_EQ(Stored(u"DebugMode"), Le(0));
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
