// Saves seen from another process: while one runs, after it was killed
// half-way, and when two programs save at the same moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <sqlite3.h>

#include <cstdlib>
#include <memory>

#include "progress/progress_job.h"
#include "settings/vnc_server_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/settings_values.h"
#include "tests/support/temp_state_dir.h"

namespace {

std::string Helper() { return BinaryDir() + "/settings_save_helper"; }

// The nine values as one reader sees them at one moment: a read transaction
// of its own on the store's file, as another program reading all of the
// server's settings would take. Empty before the first save made the file.
StoredSettingsMap ReadAtOnce() {
  StoredSettingsMap seen = StoredSettings();  // every name, none present
  for (auto& entry : seen) entry.second.reset();
  std::string path = std::string(std::getenv("DEVICE_STATE_DIR")) + "/registry.db";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return seen;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* s = nullptr;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db,
                     "SELECT vals.name, vals.data FROM vals JOIN keys ON vals.key = keys.id"
                     " WHERE keys.name = 'kalVNCSrv'",
                     -1, &s, nullptr);
  while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
    std::u16string name(static_cast<const char16_t*>(sqlite3_column_text16(s, 0)),
                        static_cast<size_t>(sqlite3_column_bytes16(s, 0)) / 2);
    const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(s, 1));
    seen[name] = std::vector<BYTE>(data, data + sqlite3_column_bytes(s, 1));
  }
  sqlite3_finalize(s);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return seen;
}

TEST(SettingsSaveProcesses, TwoProgramsSavingAtOnceEachLandWholeAndReadersNeverSeeAMix) {
  TempStateDir state;
  const StoredSettingsMap first = VariantAsStored(0);
  const StoredSettingsMap second = VariantAsStored(1);
  Child a(Helper(), {"save", "0", "25"});
  Child b(Helper(), {"save", "1", "25"});
  int reads = 0;
  while (a.Running() || b.Running()) {
    StoredSettingsMap seen = ReadAtOnce();
    bool nothingYet = true;
    for (auto& [name, value] : seen) nothingYet = nothingYet && !value;
    ASSERT_TRUE(nothingYet || seen == first || seen == second) << "a reader saw a mix after " << reads << " reads";
    ++reads;
  }
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  StoredSettingsMap last = StoredSettings();
  EXPECT_TRUE(last == first || last == second);
}

// Stops a saving program before one disk write after another, looks at the
// store while it stands there, kills it and looks again.
TEST(SettingsSaveProcesses, AProgramKilledAtAnyWriteOfItsSaveLeavesOneWholeConfiguration) {
  TempStateDir state;
  {
    CVncServerSettings s;
    ConfigureVariant(s, 0);
    CProgressJob job;
    int counter = 0;
    ASSERT_TRUE(s.Save(job, &counter));
  }
  const StoredSettingsMap before = VariantAsStored(0);
  const StoredSettingsMap after = VariantAsStored(1);
  ASSERT_EQ(StoredSettings(), before);
  for (int call = 1;; ++call) {
    SCOPED_TRACE(testing::Message() << "stopped before disk call " << call);
    ASSERT_LT(call, 100) << "the save never ended";
    Child saver(Helper(), {"stop-in-save", "1", std::to_string(call)});
    siginfo_t info{};
    // Looks without reaping, so Wait still gets the exit code.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(saver.Pid()), &info, WEXITED | WSTOPPED | WNOWAIT), 0);
    if (info.si_code != CLD_STOPPED) {
      // It got through before reaching that call: the save is complete.
      EXPECT_EQ(saver.Wait(), 0);
      EXPECT_EQ(StoredSettings(), after);
      break;
    }
    EXPECT_EQ(StoredSettings(), before) << "another process saw the save before it completed";
    kill(saver.Pid(), SIGKILL);
    saver.Wait();
    StoredSettingsMap left = StoredSettings();
    EXPECT_TRUE(left == before || left == after) << "a killed save left a mix";
    if (left == after) break;  // killed after the commit reached the log
  }
}

}  // namespace
