// The process list: a whole snapshot with every process's module look-up,
// and FindProcess over it, on whatever runs on this machine.
#include <benchmark/benchmark.h>

#include "admin_commands/process_commands.h"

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
