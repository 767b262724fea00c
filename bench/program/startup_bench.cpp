// Start to the first complete frame of the configuration dialog on a
// terminal, and the peak resident memory with the dialog up, beside a plain
// ncurses program that draws one box, measured in the same run. Each
// iteration starts the program on a fresh pseudo-terminal, waits until its
// last drawn word arrives, reads the process's peak memory, then presses
// Escape and waits for the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/platform/terminal/pty_session.h"

namespace {

constexpr int kWaitMs = 10000;

long PeakResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void RunToFirstFrame(benchmark::State& state, const char* program, const char* lastWord) {
  char dir[] = "/tmp/startup_bench.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  setenv("DEVICE_STATE_DIR", dir, 1);
  long peakKb = 0;
  for (auto _ : state) {
    PtySession pty;
    auto start = std::chrono::steady_clock::now();
    if (!pty.StartProgram(86, 24, {program}) || !pty.WaitForOutput(lastWord, kWaitMs)) {
      state.SkipWithError("the program did not draw");
      return;
    }
    auto drawn = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    peakKb = PeakResidentKb(pty.pid());
    pty.Write("\x1b");
    pty.WaitExit(kWaitMs);
  }
  state.counters["peak_rss_kb"] = static_cast<double>(peakKb);
  std::string cleanup = std::string("rm -rf ") + dir;
  if (system(cleanup.c_str()) != 0) state.SkipWithError("cleanup failed");
}

void BM_ConfigurationDialog(benchmark::State& state) { RunToFirstFrame(state, KALVNCCFG_PATH, "Help"); }
void BM_PlainNcursesBox(benchmark::State& state) { RunToFirstFrame(state, NCURSES_BOX_PATH, "Help"); }

BENCHMARK(BM_PlainNcursesBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConfigurationDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
