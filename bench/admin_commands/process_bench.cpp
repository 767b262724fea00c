// The process list: a whole snapshot with every process's module look-up,
// and FindProcess over it, on whatever runs on this machine.
#include <benchmark/benchmark.h>

#include "admin_commands/process_commands.h"
#include "platform/processes/processes.h"

namespace {

void GetAllProcesses(benchmark::State& state) {
  int64_t processes = 0;
  for (auto _ : state) {
    CAF_GetAllProcesses command;
    command.Execute();
    processes = command.m_ProcessList.GetCount();
    benchmark::DoNotOptimize(command.m_bResult);
  }
  state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(GetAllProcesses)->Unit(benchmark::kMillisecond);

void FindProcessOfAMissingProgram(benchmark::State& state) {
  for (auto _ : state) {
    CAF_GetAllProcesses command;
    CProcessItem item;
    benchmark::DoNotOptimize(command.FindProcess(u"no_such_program.exe", item));
  }
}
BENCHMARK(FindProcessOfAMissingProgram)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A long unquoted line of short words that name no file: every prefix that
// could name one is looked up before the start fails. Grows linearly with
// the line once prefixes are bounded by the host's path limits.
void StartOfALongUnquotedLine(benchmark::State& state) {
  std::u16string line;
  while (line.size() < static_cast<size_t>(state.range(0))) line += u"word ";
  for (auto _ : state) {
    std::u16string buffer = line;
    STARTUPINFO startup{};
    startup.cb = DEVICE_STARTUPINFO_SIZE;
    PROCESS_INFORMATION info{};
    benchmark::DoNotOptimize(
        CreateProcess(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(StartOfALongUnquotedLine)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
