// A temporary program directory for the profile tests: the program's own
// directory points at a fresh temporary directory for the test's duration.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files/module_path.h"
#include "platform/files/paths.h"
#include "tests/support/temp_state_dir.h"

class ProgramDirTest : public testing::Test {
 protected:
  ProgramDirTest() { platform_test::SetModuleFileName(HostPathToDevice(dir_.path() + "/prog")); }
  ~ProgramDirTest() override { platform_test::SetModuleFileName(nullptr); }

  std::string Host(const std::string& name) const { return dir_.path() + "/" + name; }
  CString Device(const std::string& name) const { return HostPathToDevice(Host(name)); }

  // Stores the bytes with a modification time of their own, so a cache that
  // checks the time sees every change even when two stores fall in one tick
  // of the host's file clock.
  void Store(const std::string& name, const std::string& bytes) {
    std::ofstream(Host(name), std::ios::binary | std::ios::trunc) << bytes;
    static long stamp = 1000;
    struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000 + ++stamp, 0}};
    utimensat(AT_FDCWD, Host(name).c_str(), times, 0);
  }
  std::string Stored(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return stat(Host(name).c_str(), &st) == 0;
  }
  struct stat Status(const std::string& name) const {
    struct stat st = {};
    stat(Host(name).c_str(), &st);
    return st;
  }

  TempStateDir dir_;
};
