// A fresh directory for file packet tests, addressed with device paths.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/files/paths.h"
#include "platform/objects/cfile_status.h"
#include "tests/support/temp_state_dir.h"
#include "vt_tools/backup_list.h"
#include "vt_tools/file_system.h"
#include "vt_tools/trace_stream.h"

// A packet list that owns its packets.
struct PacketList {
  CObList list;
  ~PacketList() {
    for (POSITION p = list.GetHeadPosition(); p != nullptr;) delete list.GetNext(p);
  }
  VT_CBackupFile* Add(const CString& target, WORD action = 0) {
    auto* packet = new VT_CBackupFile;
    packet->m_strTarget = target;
    packet->m_wAction = action;
    list.AddTail(packet);
    return packet;
  }
  std::vector<VT_CBackupFile*> Packets() const {
    std::vector<VT_CBackupFile*> out;
    for (POSITION p = list.GetHeadPosition(); p != nullptr;) out.push_back(static_cast<VT_CBackupFile*>(list.GetNext(p)));
    return out;
  }
};

// No pauses during the walks of one test.
class NoPauses {
 public:
  NoPauses() : previous_(vt_test::SetPacketPauseScale(0)) {}
  ~NoPauses() { vt_test::SetPacketPauseScale(previous_); }

 private:
  int previous_;
};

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
  mode_t Mode(const char* name) const {
    struct stat st {};
    EXPECT_EQ(lstat(Host(name).c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  bool IsLink(const char* name) const {
    struct stat st {};
    return lstat(Host(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  // The names in a directory of the fixture, sorted.
  std::vector<std::string> Names(const char* directory = "") const {
    std::vector<std::string> names;
    for (VT_CDirectoryWalk walk(Path(directory) + u"\\*"); walk.HasEntry(); walk.Next())
      names.push_back(CString(walk.Entry().cFileName).ToUtf8());
    return names;
  }
  // Runs `work` in a child process that is stopped after 20 s, and returns
  // its exit code (-1 when it did not end normally). With `otherUser` the
  // child runs as uid and gid 65534, which only root can arrange; that user
  // may then enter and read the fixture's directory.
  int InChild(const std::function<int()>& work, bool otherUser = false) const {
    if (otherUser) {
      struct stat st {};
      EXPECT_EQ(stat(dir_.path().c_str(), &st), 0);
      EXPECT_EQ(chmod(dir_.path().c_str(), (st.st_mode & 07777) | 0055), 0);
    }
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      alarm(20);
      if (otherUser && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(120);
      _exit(work());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  int AsOtherUser(const std::function<int()>& work) const { return InChild(work, true); }
  static CString HostName() {
    CString name = u"%COMPUTERNAME%";
    ExpandComputerName(name);
    return name;
  }

  TempStateDir dir_;
};
