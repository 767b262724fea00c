// What a settings save costs: the nine values of the server's key written as
// the program writes them (create the key, open it for writing, set, close),
// then one flush, beside one bare fsync of a small file in the same directory.
// The ratio of the two says how close a save comes to the price of one sync.
//
// One value write is also set beside the least SQLite itself needs for it: a
// connection to a copy of the database, with the same durability, that marks
// the key written and updates the value, between a prepared BEGIN IMMEDIATE
// and COMMIT.
//
// The *Ratio benchmarks alternate the two sides inside one loop, so a busy
// machine weighs on both alike; read their counters (medians of repetitions).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/key_names.h"
#include "platform/registry/winreg.h"
#include "progress/progress_job.h"
#include "settings/vnc_server_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// A state directory of its own, on the disk that holds the temporary directory.
struct BenchDir {
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "registry-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    setenv("DEVICE_STATE_DIR", path.c_str(), 1);
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

const std::string& Dir() {
  static BenchDir dir;
  return dir.path;
}

const char16_t kKey[] = u"Software\\Veltrona\\kalVNCSrv";

void WriteValue(const char16_t* name, DWORD type, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS)
    RegCloseKey(key);
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) std::abort();
  if (RegSetValueEx(key, name, 0, type, data, size) != ERROR_SUCCESS) std::abort();
  RegCloseKey(key);
}

void SaveSettings(DWORD round) {
  BYTE password[8];
  for (int i = 0; i < 8; ++i) password[i] = static_cast<BYTE>(round + i);
  WriteValue(u"Password", REG_BINARY, password, 8);
  WriteValue(u"PasswordViewOnly", REG_BINARY, password, 8);
  const char16_t* dwords[] = {u"EnableHTTPDaemon", u"EnableFileTransfers", u"InputsEnabled", u"LocalInputsPriority",
                              u"LocalInputsPriorityTime", u"DebugMode", u"DebugLevel"};
  for (const char16_t* name : dwords) {
    DWORD value = round & 1;
    WriteValue(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  }
}

void SaveAndFlush(DWORD round) {
  SaveSettings(round);
  if (RegFlushKey(HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) std::abort();
}

// A small file rewritten and synced, as a save of one's own would do it.
class FsyncProbe {
 public:
  FsyncProbe() : fd_(open((Dir() + "/fsync-probe").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
    if (fd_ < 0) std::abort();
  }
  ~FsyncProbe() { close(fd_); }
  void Sync() {
    ++bytes_[0];
    if (pwrite(fd_, bytes_, sizeof bytes_, 0) != static_cast<ssize_t>(sizeof bytes_) || fsync(fd_) != 0) std::abort();
  }

 private:
  int fd_;
  char bytes_[64] = {};
};

// The counters of a *Ratio benchmark: ours over the yardstick, and each
// side's mean time in microseconds.
void ReportRatio(benchmark::State& state, const char* ratio, Clock::duration ours, const char* oursName,
                 Clock::duration yardstick, const char* yardstickName) {
  if (yardstick.count() > 0)
    state.counters[ratio] = static_cast<double>(ours.count()) / static_cast<double>(yardstick.count());
  double iterations = static_cast<double>(state.iterations());
  state.counters[oursName] = std::chrono::duration<double, std::micro>(ours).count() / iterations;
  state.counters[yardstickName] = std::chrono::duration<double, std::micro>(yardstick).count() / iterations;
}

void BM_SaveNineValuesAndFlush(benchmark::State& state) {
  Dir();
  DWORD round = 0;
  for (auto _ : state) SaveAndFlush(++round);
}
BENCHMARK(BM_SaveNineValuesAndFlush)->UseRealTime();

// The same writes without the flush: what the store costs apart from the sync.
void BM_SaveNineValuesWithoutFlush(benchmark::State& state) {
  Dir();
  DWORD round = 0;
  for (auto _ : state) SaveSettings(++round);
}
BENCHMARK(BM_SaveNineValuesWithoutFlush)->UseRealTime();

void BM_FsyncSmallFile(benchmark::State& state) {
  FsyncProbe probe;
  for (auto _ : state) probe.Sync();
}
BENCHMARK(BM_FsyncSmallFile)->UseRealTime();

// save_per_fsync: the nine-write save with its flush over one fsync.
void BM_SaveToFsyncRatio(benchmark::State& state) {
  FsyncProbe probe;
  Clock::duration saveTime{}, syncTime{};
  DWORD round = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    SaveAndFlush(++round);
    auto t1 = Clock::now();
    probe.Sync();
    auto t2 = Clock::now();
    saveTime += t1 - t0;
    syncTime += t2 - t1;
  }
  ReportRatio(state, "save_per_fsync", saveTime, "save_us", syncTime, "fsync_us");
}
BENCHMARK(BM_SaveToFsyncRatio)->UseRealTime();

// record_save_per_fsync: the settings record's own Save (nine values through
// the registry commands, one batch, the flush that commits it) over one fsync.
void BM_RecordSaveToFsyncRatio(benchmark::State& state) {
  Dir();
  FsyncProbe probe;
  CVncServerSettings record;
  record.SetPassword(u"secret");
  record.SetPasswordViewOnly(u"viewer");
  CProgressJob job;
  Clock::duration saveTime{}, syncTime{};
  DWORD round = 0;
  for (auto _ : state) {
    record.SetDebugMode(++round & 1 ? 2 : 0);
    int counter = 0;
    auto t0 = Clock::now();
    if (!record.Save(job, &counter)) std::abort();
    auto t1 = Clock::now();
    probe.Sync();
    auto t2 = Clock::now();
    saveTime += t1 - t0;
    syncTime += t2 - t1;
  }
  ReportRatio(state, "record_save_per_fsync", saveTime, "save_us", syncTime, "fsync_us");
}
BENCHMARK(BM_RecordSaveToFsyncRatio)->UseRealTime();

// The floor of one value write: a connection of its own to a copy of the
// registry file, in the same journal mode and durability, doing only what the write must (mark the key written, store the value) in
// one transaction of prepared statements.
class SqliteFloor {
 public:
  SqliteFloor() {
    // A copy of the registry file, so that neither connection's commits empty
    // the other's page cache.
    std::string copy = Dir() + "/floor.db";
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(copy + suffix);
    std::string vacuum = "VACUUM INTO '" + copy + "'";
    if (sqlite3_open_v2((Dir() + "/registry.db").c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, vacuum.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK || sqlite3_close(db_) != SQLITE_OK)
      std::abort();
    if (sqlite3_open_v2(copy.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
      std::abort();
    sqlite3_busy_timeout(db_, 10000);
    begin_ = Prepare("BEGIN IMMEDIATE");
    touch_ = Prepare("UPDATE keys SET written = ?2 WHERE id = ?1");
    update_ = Prepare("UPDATE vals SET type = ?3, data = ?4 WHERE key = ?1 AND fold = ?2");
    commit_ = Prepare("COMMIT");
  }
  ~SqliteFloor() {
    for (sqlite3_stmt* s : {begin_, touch_, update_, commit_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  // Rewrites a value that exists. Kept out of line so that callgrind can
  // count it apart (--toggle-collect).
  __attribute__((noinline)) void Write(int64_t key, const std::string& fold, DWORD value, int64_t now) {
    Run(begin_);
    sqlite3_bind_int64(touch_, 1, key);
    sqlite3_bind_int64(touch_, 2, now);
    Run(touch_);
    sqlite3_bind_int64(update_, 1, key);
    sqlite3_bind_blob(update_, 2, fold.data(), static_cast<int>(fold.size()), SQLITE_STATIC);
    sqlite3_bind_int64(update_, 3, REG_DWORD);
    sqlite3_bind_blob(update_, 4, &value, sizeof value, SQLITE_TRANSIENT);
    Run(update_);
    Run(commit_);
  }

  int64_t KeyId(const char16_t* name) {
    sqlite3_stmt* s = Prepare("SELECT id FROM keys WHERE name = ?1");
    sqlite3_bind_text16(s, 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_ROW) std::abort();
    int64_t id = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return id;
  }

 private:
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) std::abort();
    return s;
  }
  static void Run(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) std::abort();
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* touch_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
};

// write_per_floor: one RegSetValueEx on an open key over the floor's write of
// another value of the same key.
void BM_SetValueToFloorRatio(benchmark::State& state) {
  Dir();
  SaveSettings(0);  // the key and its values exist, as after the first save
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) std::abort();
  SqliteFloor floor;
  const int64_t keyId = floor.KeyId(u"kalVNCSrv");
  const std::string floorFold = winreg_detail::FoldKey(u"DebugLevel");
  Clock::duration oursTime{}, floorTime{};
  DWORD round = 0;
  for (auto _ : state) {
    DWORD value = ++round;
    auto t0 = Clock::now();
    if (RegSetValueEx(key, u"DebugMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS)
      std::abort();
    auto t1 = Clock::now();
    floor.Write(keyId, floorFold, value, round);
    auto t2 = Clock::now();
    oursTime += t1 - t0;
    floorTime += t2 - t1;
  }
  RegCloseKey(key);
  ReportRatio(state, "write_per_floor", oursTime, "write_us", floorTime, "floor_us");
}
BENCHMARK(BM_SetValueToFloorRatio)->UseRealTime();

}  // namespace
