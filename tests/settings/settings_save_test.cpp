// Writing the settings record back to the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sqlite3.h>
#include <vector>

#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "progress/progress_job.h"
#include "settings/vnc_server_settings.h"
#include "platform/registry/reg_batch.h"
#include "tests/support/failing_disk.h"
#include "tests/support/settings_values.h"
#include "tests/support/temp_state_dir.h"

namespace {

// The order of teardown matters here: TearDown runs before the members are destroyed, so the
// position log is detached while positions_ still exists, and the registry is closed while state_
// still does. SetUp closes the registry too, so that no store opened by an earlier test stays in
// use.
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
  // A start other than zero shows that Save advances the caller's counter. Each position is logged
  // before the step: 1000 to 1003 are reported and 1004 is left.
  int counter = 1000;
  EXPECT_TRUE(s.Save(job, &counter));
  EXPECT_EQ(counter, 1004);
  EXPECT_EQ(positions_, (std::vector<int>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(s.GetSaveError(), 0u);
  // Only the time and the level were set above; the other five are the record's defaults. The time
  // of -5 is stored as its unsigned 32-bit pattern, 0xFFFFFFFB.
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
  // An empty password counts as a change, unlike the placeholder, so eight bytes are still written
  // for it.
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
  // This change proves that the second save really wrote, so the unchanged passwords are not just
  // the result of a save that did nothing.
  second.SetDebugMode(0);
  ASSERT_TRUE(second.Save(job, &counter));
  EXPECT_EQ(StoredSetting(u"Password"), password);
  EXPECT_EQ(StoredSetting(u"PasswordViewOnly"), viewOnly);
  EXPECT_EQ(StoredSetting(u"DebugMode"), LittleEndian(0));
}

TEST_F(SettingsSaveTest, AStoreThatRefusesEveryWriteFailsTheSaveWithItsReasonAfterRunningToTheEnd) {
  std::string db = std::string(std::getenv("DEVICE_STATE_DIR")) + "/registry.db";
  // 4096 bytes of 'x' carry no SQLite header, so the store cannot be used as a database. The
  // temporary stream is closed at the end of this statement, which puts the bytes in the file
  // before Save opens it.
  std::ofstream(db, std::ios::binary) << std::string(4096, 'x');
  CVncServerSettings s;
  s.SetPassword(u"abc");
  CProgressJob job;
  int counter = 1000;
  EXPECT_FALSE(s.Save(job, &counter));
  // The counter and the four positions come out as in a good save: a failure is remembered for
  // GetSaveError and does not cut the run short.
  EXPECT_EQ(counter, 1004);
  EXPECT_EQ(positions_.size(), 4u);
  EXPECT_EQ(s.GetSaveError(), static_cast<DWORD>(ERROR_BADDB));
}

// The first configuration, saved; what the store then holds.
StoredSettingsMap SaveFirstConfiguration() {
  EXPECT_TRUE(SaveVariant(0));
  return StoredSettings();
}

// Tries the second configuration over the first, the store failing at one
// point after another, until a save gets through. Every failed save must leave
// the first configuration whole; the one that gets through, the second whole.
template <typename FailAt, typename Heal>
void FailEveryPointInTurn(FailAt failAt, Heal heal, DWORD expectedError, int* failedSaves) {
  StoredSettingsMap before = SaveFirstConfiguration();
  StoredSettingsMap after = VariantAsStored(1);
  // If both configurations were stored alike, the checks below could not tell a refused save from
  // a complete one.
  ASSERT_NE(before, after);
  // The point is the number of writes let through before the failure, so 0 refuses the first one.
  // With ten places to fail, points 0 to 9 are refused and point 10 gets through and ends the
  // loop.
  for (int point = 0;; ++point) {
    SCOPED_TRACE(testing::Message() << "failing from write " << point);
    ASSERT_LT(point, 200) << "the save never got through";
    // A new record each round keeps the error and state of a refused save out of the next try.
    CVncServerSettings second;
    ConfigureVariant(second, 1);
    CProgressJob job;
    int counter = 0;
    failAt(point);
    BOOL saved = second.Save(job, &counter);
    // Healing comes before any check, so that the stored settings are read back from a store that
    // works again.
    heal();
    EXPECT_EQ(counter, 4);
    if (saved) {
      EXPECT_EQ(StoredSettings(), after);
      break;
    }
    EXPECT_EQ(second.GetSaveError(), expectedError);
    // This one is fatal because each later round relies on the first configuration still being in
    // the store.
    ASSERT_EQ(StoredSettings(), before);
    // The count goes out through a pointer because gtest's fatal assertions need a function that
    // returns void.
    ++*failedSaves;
  }
}

TEST_F(SettingsSaveTest, AWriteRefusedAtAnyPointLeavesTheOldSettingsWholeAndNothingHalfDone) {
  int failed = 0;
  // A count of -1 switches the failure off again.
  FailEveryPointInTurn([](int point) { platform_test::FailRegistryWritesAfter(point); },
                       [] { platform_test::FailRegistryWritesAfter(-1); }, ERROR_LOCK_VIOLATION, &failed);
  // The batch, then each of the nine values' write (the key exists, so its
  // create-key command only opens it): ten points at which a write can be refused.
  EXPECT_EQ(failed, 10);
}

class FailingDiskSaveTest : public SettingsSaveTest, public testing::WithParamInterface<int> {
 protected:
  // The base SetUp has to run first: it closes the registry, so the failing disk is installed
  // while no store is open.
  void SetUp() override {
    SettingsSaveTest::SetUp();
    failing_disk::Install();
  }
};

// The disk fails at the commit's writes to the log and at its sync (the flush).
TEST_P(FailingDiskSaveTest, ADiskFailingAtAnyWriteOrSyncLeavesTheOldSettingsWhole) {
  // The parameter picks both the injected fault and the expected result: SQLITE_FULL must surface
  // as ERROR_DISK_FULL, SQLITE_IOERR as ERROR_REGISTRY_IO_FAILED.
  int error = GetParam();
  int failed = 0;
  FailEveryPointInTurn([error](int point) { failing_disk::FailAfter(point, error); },
                       [] { failing_disk::FailAfter(-1, SQLITE_IOERR); },
                       error == SQLITE_FULL ? ERROR_DISK_FULL : ERROR_REGISTRY_IO_FAILED, &failed);
  EXPECT_GE(failed, 2);  // at least one log write and the sync
}

INSTANTIATE_TEST_SUITE_P(Errors, FailingDiskSaveTest, testing::Values(SQLITE_IOERR, SQLITE_FULL),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SQLITE_FULL ? std::string("DiskFull") : std::string("IoError");
                         });

TEST_F(SettingsSaveTest, AFlushInsideABatchCommitsItDurablyAndCommitReportsThat) {
  {
    RegBatch batch;
    ASSERT_EQ(batch.status(), ERROR_SUCCESS);
    CVncServerSettings s;
    ASSERT_TRUE(s.WriteDword(u"DebugMode", 0));
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // The flush has already committed the write, and Commit must still report success afterwards.
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  EXPECT_EQ(StoredSettings()[u"DebugMode"], LittleEndian(0));
  {
    // This batch leaves its scope without a Commit, so its destructor has to drop the write.
    // WriteDword still returns true inside the batch; success there does not mean that the value
    // will last.
    RegBatch abandoned;
    CVncServerSettings s;
    ASSERT_TRUE(s.WriteDword(u"DebugMode", 2));
  }
  // Still the 0 from the first batch; a 2 here would mean that the abandoned write had been kept.
  EXPECT_EQ(StoredSettings()[u"DebugMode"], LittleEndian(0));
}

}  // namespace
