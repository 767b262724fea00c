// What `reg query /s` and `reg export` cost on a key tree as deep as it is
// long (one subkey per level, one value each). The printed text grows with
// the square of the depth (every key line holds its full path); time should
// grow with that text, and the tool's peak memory (the "peak_kb" counter,
// from the child's resource usage) only with the depth.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"

extern char** environ;

namespace {

std::string ToolPath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) std::abort();
  return std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path() / "reg";
}

// A state directory holding a chain of `depth` keys below HKLM\Software\Deep.
struct DeepTree {
  explicit DeepTree(int depth) {
    std::string pattern = (std::filesystem::temp_directory_path() / "reg-tree-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    setenv("DEVICE_STATE_DIR", path.c_str(), 1);
    platform_test::CloseRegistry();
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
      std::abort();
    const BYTE one[4] = {1, 0, 0, 0};
    for (int level = 0; level < depth; ++level) {
      HKEY next = nullptr;
      if (RegCreateKeyEx(key, u"level", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &next, nullptr) != ERROR_SUCCESS ||
          RegSetValueEx(next, u"v", 0, REG_DWORD, one, 4) != ERROR_SUCCESS)
        std::abort();
      RegCloseKey(key);
      key = next;
    }
    RegCloseKey(key);
    platform_test::CloseRegistry();
  }
  ~DeepTree() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// Runs the tool with its output thrown away; its peak resident size in KB.
long RunTool(const std::vector<std::string>& args) {
  std::string tool = ToolPath();
  std::vector<char*> argv{tool.data()};
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return usage.ru_maxrss;
}

void BM_QueryDeepTree(benchmark::State& state) {
  DeepTree tree(static_cast<int>(state.range(0)));
  long peak = 0;
  for (auto _ : state) peak = RunTool({"query", "HKLM\\Software\\Deep", "/s"});
  state.counters["peak_kb"] = static_cast<double>(peak);
}
BENCHMARK(BM_QueryDeepTree)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportDeepTree(benchmark::State& state) {
  DeepTree tree(static_cast<int>(state.range(0)));
  std::string out = tree.path + "/out.reg";
  long peak = 0;
  for (auto _ : state) peak = RunTool({"export", "HKLM\\Software\\Deep", out, "/y"});
  state.counters["peak_kb"] = static_cast<double>(peak);
}
BENCHMARK(BM_ExportDeepTree)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
