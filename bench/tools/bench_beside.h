// What the tool benchmarks share: the programs beside the benchmark, and a
// device state directory of their own for the whole run.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A program of the build, which puts every program beside the benchmark.
inline std::string BesideSelf(const char* name) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) std::abort();
  return std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path() / name;
}

// A fresh state directory named after `prefix`, made the device's for the
// process and removed at its exit.
inline std::string MakeBenchStateDir(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  setenv("DEVICE_STATE_DIR", pattern.c_str(), 1);
  static std::string made;
  made = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(made, ec);
  });
  return pattern;
}

// Runs a program beside the benchmark with its output thrown away; its peak
// resident size in KB. Forked, not spawned: a child that shares our memory
// until it starts the program would report our own peak as its.
inline long RunBeside(const char* program, const std::vector<std::string>& args) {
  std::string path = BesideSelf(program);
  std::vector<std::string> copies(args);
  std::vector<char*> argv{path.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return usage.ru_maxrss;
}
