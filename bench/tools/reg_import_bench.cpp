// What `reg import` costs on files of many keys, beside its yardstick: a bare
// SQLite insert of the same keys and values in one transaction, into a key
// table with a unique (parent, name) index and a value table, in the store's
// journal mode and durability. The tool reads, decodes and parses its file
// and checks every entry; the yardstick does none of that.
//
// Files: "flat", 57,000 keys side by side with one value each (about 8 MB of
// UTF-16 text), and "deep", a chain of 1,200 keys, one below the other (about
// as large: every key line holds its full path). Counters: import_per_floor,
// the import's time over the yardstick's for the same keys; us_per_mb, the
// import's time per MB of file, to set deep beside flat.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/tools/bench_beside.h"
#include "platform/registry/regfile/reg_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// A state directory of its own for the whole run.
const std::string& Dir() {
  static const std::string dir = MakeBenchStateDir("reg-import-bench");
  return dir;
}

void RemoveStore(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

void RunReg(const std::vector<std::string>& args) { RunBeside("reg", args); }

// The keys of a file: each key's parent (an index into the list, -1 for the
// file's top key), its name and its one DWORD value.
struct KeyList {
  std::vector<int> parent;
  std::vector<std::u16string> name;
};

KeyList Flat(int keys) {
  KeyList list;
  for (int i = 0; i < keys; ++i) {
    std::string name = "key" + std::to_string(100000 + i);
    list.parent.push_back(-1);
    list.name.emplace_back(name.begin(), name.end());
  }
  return list;
}

KeyList Deep(int depth) {
  KeyList list;
  for (int i = 0; i < depth; ++i) {
    list.parent.push_back(i - 1);
    list.name.emplace_back(u"level");
  }
  return list;
}

// The .reg file of a key list below HKLM\Software\Bench.
std::string WriteFile(const char* fileName, const KeyList& list) {
  std::vector<regfile::DumpKey> keys;
  std::vector<std::u16string> paths;
  const std::u16string top = u"HKEY_LOCAL_MACHINE\\Software\\Bench";
  for (size_t i = 0; i < list.name.size(); ++i) {
    int parent = list.parent[i];
    paths.push_back((parent < 0 ? top : paths[static_cast<size_t>(parent)]) + u"\\" + list.name[i]);
    DWORD value = static_cast<DWORD>(i);
    keys.push_back({paths.back(), {{u"value", 4, {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                                  static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)}}}});
  }
  std::string path = Dir() + "/" + fileName;
  std::ofstream(path, std::ios::binary) << regfile::EncodeUnicodeFile(regfile::FormatRegText(keys));
  return path;
}

double FileMb(const std::string& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return static_cast<double>(st.st_size) / (1 << 20);
}

// The yardstick: the same keys and values inserted into a fresh database.
void InsertBare(const KeyList& list) {
  std::string path = Dir() + "/bare.db";
  RemoveStore(path);
  sqlite3* db = nullptr;
  auto exec = [&](const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  };
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
       "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, UNIQUE(parent, name));"
       "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL,"
       " data BLOB NOT NULL, UNIQUE(key, name));"
       "BEGIN IMMEDIATE");
  sqlite3_stmt* key = nullptr;
  sqlite3_stmt* val = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO keys(parent, name) VALUES(?1, ?2)", -1, &key, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO vals(key, name, type, data) VALUES(?1, 'value', 4, ?2)", -1, &val, nullptr);
  std::vector<sqlite3_int64> ids;
  for (size_t i = 0; i < list.name.size(); ++i) {
    int parent = list.parent[i];
    sqlite3_bind_int64(key, 1, parent < 0 ? 0 : ids[static_cast<size_t>(parent)]);
    sqlite3_bind_text16(key, 2, list.name[i].data(), static_cast<int>(list.name[i].size() * 2), SQLITE_STATIC);
    if (sqlite3_step(key) != SQLITE_DONE) std::abort();
    sqlite3_reset(key);
    ids.push_back(sqlite3_last_insert_rowid(db));
    DWORD value = static_cast<DWORD>(i);
    sqlite3_bind_int64(val, 1, ids.back());
    sqlite3_bind_blob(val, 2, &value, sizeof value, SQLITE_STATIC);
    if (sqlite3_step(val) != SQLITE_DONE) std::abort();
    sqlite3_reset(val);
  }
  sqlite3_finalize(key);
  sqlite3_finalize(val);
  exec("COMMIT");
  sqlite3_close(db);
}

// import_per_floor alternates the two inside one loop, so a busy machine
// weighs on both alike.
void ImportBesideFloor(benchmark::State& state, const char* fileName, const KeyList& list) {
  std::string file = WriteFile(fileName, list);
  std::string store = Dir() + "/registry.db";
  Clock::duration importTime{}, floorTime{};
  for (auto _ : state) {
    RemoveStore(store);
    auto t0 = Clock::now();
    RunReg({"import", file});
    auto t1 = Clock::now();
    InsertBare(list);
    auto t2 = Clock::now();
    importTime += t1 - t0;
    floorTime += t2 - t1;
  }
  double iterations = static_cast<double>(state.iterations());
  double importUs = std::chrono::duration<double, std::micro>(importTime).count() / iterations;
  double floorUs = std::chrono::duration<double, std::micro>(floorTime).count() / iterations;
  state.counters["import_per_floor"] = importUs / floorUs;
  state.counters["import_ms"] = importUs / 1000;
  state.counters["floor_ms"] = floorUs / 1000;
  state.counters["us_per_mb"] = importUs / FileMb(file);
  state.counters["file_mb"] = FileMb(file);
}

void BM_ImportFlat(benchmark::State& state) { ImportBesideFloor(state, "flat.reg", Flat(57000)); }
BENCHMARK(BM_ImportFlat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportDeep(benchmark::State& state) { ImportBesideFloor(state, "deep.reg", Deep(1200)); }
BENCHMARK(BM_ImportDeep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
