// What the tool benchmarks share: the programs beside the benchmark, and a
// device state directory of their own for the whole run.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
