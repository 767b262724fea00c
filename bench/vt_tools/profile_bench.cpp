// Profile reads from the cache against the price of one stat() of the same
// file, measured in the same run: a cached read should cost little more than
// the one file-status query that checks its freshness. Writes (a whole-file
// replacement each) for scale. The file holds 200 entries; the key read is the
// last one, so a search through the text would show.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/module_path.h"
#include "platform/files/paths.h"
#include "vt_tools/profile.h"

namespace {

class ProfileFile {
 public:
  ProfileFile() {
    char pattern[] = "/tmp/quintara-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    dir_ = pattern;
    std::string text = "[NETZ]\r\n";
    for (int i = 0; i < 200; ++i) text += "KEY" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    FILE* f = std::fopen(host().c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    path_ = HostPathToDevice(host());
  }
  ~ProfileFile() {
    std::remove(host().c_str());
    rmdir(dir_.c_str());
  }
  std::string host() const { return dir_ + "/bench.ini"; }
  const CString& path() const { return path_; }
  // Makes the file's directory the program's, so "bench.ini" names it.
  void BecomeProgramDirectory() const { platform_test::SetModuleFileName(HostPathToDevice(dir_ + "/prog")); }

 private:
  std::string dir_;
  CString path_;
};

// The reference: one file-status query of the same file.
void BM_StatReference(benchmark::State& state) {
  ProfileFile file;
  std::string host = file.host();
  struct stat st;
  for (auto _ : state) benchmark::DoNotOptimize(stat(host.c_str(), &st));
}
BENCHMARK(BM_StatReference);

void BM_ProfileGetStringCached(benchmark::State& state) {
  ProfileFile file;
  WCHAR buffer[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ProfileGetString(u"NETZ", u"KEY199", u"", buffer, 64, file.path()));
  }
}
BENCHMARK(BM_ProfileGetStringCached);

// Section and key in another letter case than the file's, as callers write them.
void BM_ProfileGetIntCachedOtherCase(benchmark::State& state) {
  ProfileFile file;
  for (auto _ : state) benchmark::DoNotOptimize(ProfileGetInt(u"netz", u"key199", 0, file.path()));
}
BENCHMARK(BM_ProfileGetIntCachedOtherCase);

// A name without a backslash: the program's directory is looked up on every call.
void BM_ProfileGetStringCachedRelativeName(benchmark::State& state) {
  ProfileFile file;
  file.BecomeProgramDirectory();
  WCHAR buffer[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ProfileGetString(u"NETZ", u"KEY199", u"", buffer, 64, u"bench.ini"));
  }
  platform_test::SetModuleFileName(nullptr);
}
BENCHMARK(BM_ProfileGetStringCachedRelativeName);

void BM_ProfileSetInt(benchmark::State& state) {
  ProfileFile file;
  int value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ProfileSetInt(u"NETZ", u"KEY100", ++value, file.path()));
}
BENCHMARK(BM_ProfileSetInt);

}  // namespace
