// The device state directory: which directories are trusted with the state,
// that looking creates nothing, and where it lies without HOME.
#include "platform/base/state_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_state_dir.h"

namespace {

// lstat does not follow links, so a link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST(DeviceStateDir, OnlyARealDirectoryOfThisUserOrRootThatNoOneElseMayWriteIsTrusted) {
  // Rows that need group or other write bits set them with chmod after mkdir, because mkdir cuts
  // its mode by the umask and a usual umask of 022 would turn 0777 into 0755.
  const struct {
    const char* name;
    std::function<void(const std::string& parent, const std::string& dir)> make;
    const char* refusal;  // nullptr: trusted
    // Set for the row that gives the directory away with chown, which an ordinary user may not do;
    // the directory would stay the caller's own and the expected refusal would not come.
    bool rootOnly;
  } cases[] = {
      {"own, owner-only", [](auto&, auto& d) { mkdir(d.c_str(), 0700); }, nullptr, false},
      {"read-only for everyone", [](auto&, auto& d) { mkdir(d.c_str(), 0755); }, nullptr, false},
      {"writable by all", [](auto&, auto& d) { mkdir(d.c_str(), 0700), chmod(d.c_str(), 0777); }, "others may write",
       false},
      {"writable by its group", [](auto&, auto& d) { mkdir(d.c_str(), 0700), chmod(d.c_str(), 0770); },
       "others may write", false},
      {"a link to a good directory",
       [](auto& p, auto& d) { mkdir((p + "/real").c_str(), 0700), symlink((p + "/real").c_str(), d.c_str()); },
       "is a link", false},
      {"a file", [](auto&, auto& d) { std::ofstream(d) << "x"; }, "not a directory", false},
      {"another user's", [](auto&, auto& d) { mkdir(d.c_str(), 0700), chown(d.c_str(), 65534, 65534); },
       "another user", true},
      {"below a folder anyone may write", [](auto& p, auto& d) { chmod(p.c_str(), 0777), mkdir(d.c_str(), 0700); },
       "may be written by others", false},
      {"below a sticky folder anyone may write, as /tmp",
       [](auto& p, auto& d) { chmod(p.c_str(), 01777), mkdir(d.c_str(), 0700); }, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.rootOnly && geteuid() != 0) continue;
    TempStateDir parent;
    const std::string dir = parent.path() + "/state";
    c.make(parent.path(), dir);
    ScopedEnv env("DEVICE_STATE_DIR", dir.c_str());
    std::string error;
    bool exists = false;
    std::string made = DeviceStateDir(&error);
    // Both calls share error, so the text checked below is what stands after the second one.
    std::string found = ExistingDeviceStateDir(&error, &exists);
    if (c.refusal == nullptr) {
      EXPECT_EQ(made, dir) << error;
      EXPECT_EQ(found, dir) << error;
      EXPECT_TRUE(exists);
    } else {
      EXPECT_EQ(made, "");
      EXPECT_EQ(found, "");
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      // "/state" has six characters, so the prefix is the parent's path. The check holds whether
      // the message names the parent or the directory below it.
      EXPECT_NE(error.find(dir.substr(0, dir.size() - 6)), std::string::npos) << "names the folder: " << error;
    }
    // Two rows opened the parent to everyone, so it goes back to owner-only before it leaves
    // scope.
    chmod(parent.path().c_str(), 0700);
  }
}

TEST(DeviceStateDir, LookingCreatesNothingAndOnlyTheWriterCreatesItOwnerOnly) {
  TempStateDir parent;
  const std::string dir = parent.path() + "/a/b/state";
  ScopedEnv env("DEVICE_STATE_DIR", dir.c_str());
  std::string error;
  // Starts as true so that the false expected below must come from the call.
  bool exists = true;
  EXPECT_EQ(ExistingDeviceStateDir(&error, &exists), dir);
  EXPECT_FALSE(exists);
  // The topmost missing level is checked, as creating any part of a/b/state would have to begin
  // there.
  EXPECT_FALSE(Exists(parent.path() + "/a"));

  EXPECT_EQ(DeviceStateDir(&error), dir) << error;
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The mask leaves only the permission bits; st_mode also carries the file type.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(DeviceStateDir, WithoutHomeTheHomeComesFromThePasswordDatabase) {
  ScopedEnv state("DEVICE_STATE_DIR", nullptr);
  ScopedEnv xdg("XDG_STATE_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  // The entry is looked up by effective user, and the expected path is built from its home
  // directory alone, so none of the three variables can have supplied it.
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(DeviceStateDirPath(), std::string(me->pw_dir) + "/.local/state/quintara-device");
}

// Root set the directory up for everyone to read: another user reads it.
TEST(DeviceStateDir, ARootOwnedReadOnlyDirectoryServesOtherUsersForReading) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user (uid 65534)";
  TempStateDir parent;
  // The second user needs search permission on the parent to reach the directory at all.
  chmod(parent.path().c_str(), 0755);
  const std::string dir = parent.path() + "/state";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  ScopedEnv env("DEVICE_STATE_DIR", dir.c_str());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first: once the process has given up uid 0 it may no longer change its group.
    // The child reports through its exit status, since a failed expectation there would not reach
    // the parent, and _exit skips the exit handlers and buffers inherited from the parent.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    std::string error;
    bool exists = false;
    if (ExistingDeviceStateDir(&error, &exists) != dir || !exists) _exit(11);
    // Not its own to write in, but nothing in it is refused for that.
    _exit(DeviceStateDir(&error) == dir ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit status means something only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no user switch, 11 not trusted for reading, 12 refused";
}

}  // namespace
