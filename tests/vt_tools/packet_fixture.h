// A fresh directory for file packet tests, addressed with device paths.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/paths.h"
#include "platform/objects/cfile_status.h"
#include "tests/support/temp_state_dir.h"
#include "vt_tools/trace_stream.h"

class PacketTest : public ::testing::Test {
 protected:
  // Device path of `name` (forward slashes become backslashes) in the directory.
  CString Path(const char* name = "") const {
    CString path = HostPathToDevice(dir_.path() + "/" + name);
    path.Replace(u'/', u'\\');
    return path;
  }
  std::string Host(const char* name) const { return dir_.path() + "/" + name; }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream(Host(name), std::ios::binary) << bytes;
  }
  std::string Read(const char* name) const {
    std::ifstream in(Host(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool Exists(const char* name) const { return std::ifstream(Host(name)).good(); }
  void MakeDir(const char* name) const { ASSERT_TRUE(CreateDirectory(Path(name), nullptr)); }
  // Sets the write time of a file to `seconds`.
  void SetWriteTime(const char* name, int64_t seconds) const {
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Path(name), status));
    status.m_mtime = CTime(seconds);
    CFile::SetStatus(Path(name), status);
  }
  static CString HostName() {
    CString name = u"%COMPUTERNAME%";
    ExpandComputerName(name);
    return name;
  }

  TempStateDir dir_;
};
