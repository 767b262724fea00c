// Profile reads from the cache (one file-status query each) against writes
// (a whole-file replacement each), on a file of 200 entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/files/paths.h"
#include "vt_tools/profile.h"

namespace {

class ProfileFile {
 public:
  ProfileFile() {
    char pattern[] = "/tmp/quintara-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::string text = "[NETZ]\r\n";
    for (int i = 0; i < 200; ++i) text += "KEY" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    FILE* f = std::fopen((dir_ + "/bench.ini").c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    path_ = HostPathToDevice(dir_ + "/bench.ini");
  }
  ~ProfileFile() {
    std::remove((dir_ + "/bench.ini").c_str());
    rmdir(dir_.c_str());
  }
  const CString& path() const { return path_; }

 private:
  std::string dir_;
  CString path_;
};

void BM_ProfileGetStringCached(benchmark::State& state) {
  ProfileFile file;
  WCHAR buffer[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ProfileGetString(u"NETZ", u"KEY199", u"", buffer, 64, file.path()));
  }
}
BENCHMARK(BM_ProfileGetStringCached);

void BM_ProfileSetInt(benchmark::State& state) {
  ProfileFile file;
  int value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ProfileSetInt(u"NETZ", u"KEY100", ++value, file.path()));
}
BENCHMARK(BM_ProfileSetInt);

}  // namespace
