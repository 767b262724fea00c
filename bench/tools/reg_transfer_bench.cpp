// What `reg import` and `reg export` cost for one large value: a binary value
// of the given size in MB and a string of the given million characters, each
// beside the store's own floor for the same bytes (reg_value_floor: one
// RegSetValueEx and a flush, no file). Counters: the tool's peak resident
// size ("peak_kb", from the child's resource usage), the .reg file's size
// ("file_kb") and their ratio ("peak_per_file").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/tools/bench_beside.h"
#include "platform/registry/regfile/reg_file.h"

namespace {

// A state directory of its own for the whole run.
const std::string& Dir() {
  static const std::string dir = MakeBenchStateDir("reg-transfer-bench");
  return dir;
}



std::vector<BYTE> Pattern(size_t size) {
  std::vector<BYTE> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<BYTE>(i * 7 + (i >> 8));
  return data;
}

// A .reg file of one key with one value, as an export writes it.
std::string MakeFile(const char* name, DWORD type, std::vector<BYTE> data) {
  std::string path = Dir() + "/" + name;
  std::vector<regfile::DumpKey> keys = {{u"HKEY_LOCAL_MACHINE\\Software\\Big", {{u"big", type, std::move(data)}}}};
  std::ofstream(path, std::ios::binary) << regfile::EncodeUnicodeFile(regfile::FormatRegText(keys));
  return path;
}

std::string BinaryFile(size_t mb) { return MakeFile(("bin" + std::to_string(mb) + ".reg").c_str(), 3, Pattern(mb << 20)); }

std::string StringFile(size_t millions) {
  std::vector<BYTE> data;
  data.reserve(millions * 2000000 + 2);
  for (size_t i = 0; i < millions * 1000000; ++i) data.insert(data.end(), {static_cast<BYTE>('a' + i % 26), 0});
  data.insert(data.end(), {0, 0});
  return MakeFile(("str" + std::to_string(millions) + ".reg").c_str(), 1, std::move(data));
}

void Report(benchmark::State& state, long peak, const std::string& file) {
  struct stat st{};
  stat(file.c_str(), &st);
  state.counters["peak_kb"] = static_cast<double>(peak);
  state.counters["file_kb"] = static_cast<double>(st.st_size / 1024);
  state.counters["peak_per_file"] = static_cast<double>(peak) / static_cast<double>(st.st_size / 1024);
}

void BM_FloorSetValue(benchmark::State& state) {
  Dir();
  long peak = 0;
  for (auto _ : state) peak = RunBeside("reg_value_floor", {std::to_string(state.range(0) << 20)});
  state.counters["peak_kb"] = static_cast<double>(peak);
}
BENCHMARK(BM_FloorSetValue)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportBinary(benchmark::State& state) {
  std::string file = BinaryFile(static_cast<size_t>(state.range(0)));
  long peak = 0;
  for (auto _ : state) peak = RunBeside("reg", {"import", file});
  Report(state, peak, file);
}
BENCHMARK(BM_ImportBinary)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportBinary(benchmark::State& state) {
  std::string file = BinaryFile(static_cast<size_t>(state.range(0)));
  RunBeside("reg", {"import", file});
  std::string out = Dir() + "/back.reg";
  long peak = 0;
  for (auto _ : state) peak = RunBeside("reg", {"export", "HKLM\\Software\\Big", out, "/y"});
  Report(state, peak, out);
}
BENCHMARK(BM_ExportBinary)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportString(benchmark::State& state) {
  std::string file = StringFile(static_cast<size_t>(state.range(0)));
  long peak = 0;
  for (auto _ : state) peak = RunBeside("reg", {"import", file});
  Report(state, peak, file);
}
BENCHMARK(BM_ImportString)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportString(benchmark::State& state) {
  std::string file = StringFile(static_cast<size_t>(state.range(0)));
  RunBeside("reg", {"import", file});
  std::string out = Dir() + "/back.reg";
  long peak = 0;
  for (auto _ : state) peak = RunBeside("reg", {"export", "HKLM\\Software\\Big", out, "/y"});
  Report(state, peak, out);
}
BENCHMARK(BM_ExportString)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
