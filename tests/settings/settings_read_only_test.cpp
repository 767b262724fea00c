// A save into a registry its user cannot write. The save runs in a child of
// this process (as an unprivileged user when the tests run as root, since
// root writes anything), forked before this process has any other thread,
// so nothing the child needs can be held by a thread that is not there. No
// program is started, so this works wherever the build lies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "progress/progress_job.h"
#include "settings/vnc_server_settings.h"
#include "tests/support/temp_state_dir.h"

namespace {

DWORD StoredDebugMode() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xdeadbeef;
  DWORD value = 0xdeadbeef, size = sizeof value, type = 0;
  RegQueryValueEx(key, u"DebugMode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

// A store holding DebugMode 2, whose folder and file belong to the user the
// saving child runs as (the unprivileged one when the tests run as root).
void StoreOwnedBySaver(const std::string& dir) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  DWORD two = 2;
  ASSERT_EQ(RegSetValueEx(key, u"DebugMode", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  platform_test::CloseRegistry();
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((dir + "/registry.db").c_str(), 65534, 65534), 0);
  }
}

// Runs `save` in a child as the saving user, with a record whose DebugMode is
// 0; its exit code (10 when the user could not be switched), -1 when it did
// not exit.
int SaveInChild(const std::function<int(CVncServerSettings&, CProgressJob&, int*)>& save) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    CVncServerSettings s;
    s.SetDebugMode(0);
    CProgressJob job;
    int counter = 0;
    _exit(save(s, job, &counter));
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(SettingsReadOnly, AReadOnlyRegistryRefusesTheSaveWithAccessDeniedAndKeepsWhatItHeld) {
  TempStateDir state;
  std::string dir = state.path();
  std::string db = dir + "/registry.db";
  ASSERT_NO_FATAL_FAILURE(StoreOwnedBySaver(dir));
  ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
  ASSERT_EQ(chmod(db.c_str(), 0400), 0);

  int code = SaveInChild([](CVncServerSettings& s, CProgressJob& job, int* counter) {
    if (s.Save(job, counter)) return 11;
    if (*counter != 4) return 12;
    return s.GetSaveError() == static_cast<DWORD>(ERROR_ACCESS_DENIED) ? 0 : 13;
  });
  chmod(dir.c_str(), 0700);
  // Root trusts no directory of another user's: the store goes back to root to be read.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
    ASSERT_EQ(chown(db.c_str(), 0, 0), 0);
  }
  EXPECT_EQ(code, 0) << "10 no user switch, 11 reported success, 12 positions, 13 another error";
  EXPECT_EQ(StoredDebugMode(), 2u);
}

// The person fixes the rights while the dialog stays open and presses OK
// again: the store is opened anew, and the second save lands. The file and
// its folder belong to the saving user, who can fix them himself.
TEST(SettingsReadOnly, ASaveRefusedForRightsSucceedsOnTheNextTryOnceTheRightsAreFixed) {
  TempStateDir state;
  std::string dir = state.path();
  std::string db = dir + "/registry.db";
  ASSERT_NO_FATAL_FAILURE(StoreOwnedBySaver(dir));
  ASSERT_EQ(chmod(db.c_str(), 0400), 0);

  int code = SaveInChild([&db](CVncServerSettings& s, CProgressJob& job, int* counter) {
    if (s.Save(job, counter)) return 11;
    if (s.GetSaveError() != static_cast<DWORD>(ERROR_ACCESS_DENIED)) return 12;
    if (chmod(db.c_str(), 0600) != 0) return 13;
    return s.Save(job, counter) ? 0 : 14;
  });
  EXPECT_EQ(code, 0)
      << "10 no user switch, 11 the read-only save succeeded, 12 another error, 13 chmod, 14 the retry failed";
  if (geteuid() == 0) chown(dir.c_str(), 0, 0);
  EXPECT_EQ(StoredDebugMode(), 0u);
}

}  // namespace
