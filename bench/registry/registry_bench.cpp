// What a settings save costs: the nine values of the server's key written as
// the program writes them (create the key, open it for writing, set, close),
// then one flush, beside one bare fsync of a small file in the same directory.
// The ratio of the two says how close a save comes to the price of one sync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/winreg.h"

namespace {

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

void BM_SaveNineValuesAndFlush(benchmark::State& state) {
  Dir();
  DWORD round = 0;
  for (auto _ : state) {
    SaveSettings(++round);
    if (RegFlushKey(HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) std::abort();
  }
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
  std::string path = Dir() + "/fsync-probe";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  char bytes[64] = {};
  for (auto _ : state) {
    ++bytes[0];
    if (pwrite(fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes) || fsync(fd) != 0) std::abort();
  }
  close(fd);
}
BENCHMARK(BM_FsyncSmallFile)->UseRealTime();

}  // namespace
