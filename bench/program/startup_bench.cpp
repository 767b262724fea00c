// Start to the first complete frame of the configuration dialog on a
// terminal, and the peak resident memory with the dialog up, beside a plain
// ncurses program that draws one box, measured in the same run. Each
// iteration starts the program on a fresh pseudo-terminal, waits until its
// last drawn word arrives, reads the process's peak memory, then presses
// Escape and waits for the end.
//
// A second reference draws the same box after loading the shared C++ runtime
// and SQLite whole: what our program would cost if it mapped them so rather
// than carrying the parts it calls.
// The dialog tester is measured too, on the terminal and printing its
// snapshot (start to exit, peak memory from the kernel's accounting).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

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

void RunToFirstFrame(benchmark::State& state, std::vector<std::string> argv, const char* lastWord) {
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
    if (!pty.StartProgram(86, 24, argv) || !pty.WaitForOutput(lastWord, kWaitMs)) {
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

void BM_ConfigurationDialog(benchmark::State& state) { RunToFirstFrame(state, {KALVNCCFG_PATH}, "Help"); }
void BM_PlainNcursesBox(benchmark::State& state) { RunToFirstFrame(state, {NCURSES_BOX_PATH}, "Help"); }
void BM_NcursesBoxWithRuntime(benchmark::State& state) { RunToFirstFrame(state, {NCURSES_RUNTIME_BOX_PATH}, "Help"); }
void BM_DialogTester(benchmark::State& state) { RunToFirstFrame(state, {DLGTEST_PATH, RESOURCE_SCRIPT, "30005"}, "Help"); }

// dlgtest --snapshot, its output thrown away: start to exit.
void BM_DialogTesterSnapshot(benchmark::State& state) {
  long peakKb = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(DLGTEST_PATH), const_cast<char*>(RESOURCE_SCRIPT), const_cast<char*>("30005"),
                    const_cast<char*>("--snapshot"), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int spawned = posix_spawn(&pid, DLGTEST_PATH, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("dlgtest --snapshot failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peakKb = usage.ru_maxrss;
  }
  state.counters["peak_rss_kb"] = static_cast<double>(peakKb);
}

BENCHMARK(BM_PlainNcursesBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_NcursesBoxWithRuntime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConfigurationDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DialogTester)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DialogTesterSnapshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
