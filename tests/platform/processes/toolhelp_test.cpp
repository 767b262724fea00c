// Tool-help snapshots of the processes and of one process's modules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

#include "platform/base/codepage.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/files/paths.h"
#include "platform/processes/processes.h"
#include "platform/processes/tlhelp32.h"

namespace {

// Walks process and module snapshots of the running test program and compares the entries with
// what the system says about it: its ids, its parent and the path behind /proc/self/exe. Each walk
// sets dwSize in the entry, calls First once and then Next until it fails, and the last error then
// tells a normal end from a refusal. The snapshot handle is closed at the end of each test.
std::string SelfExe() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length; a failure
  // gives an empty path.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

TEST(Toolhelp, TheProcessSnapshotHoldsThisProcessWithItsFields) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  int count = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    ++count;
    if (entry.th32ProcessID != GetCurrentProcessId()) continue;
    found = true;
    // The full name of 24 characters is expected. The short command name the Linux kernel keeps
    // stops at 15 and would read "platform_proces". Renaming the test binary breaks this check and
    // the one on the first module.
    EXPECT_EQ(WideToUtf8(entry.szExeFile), "platform_processes_tests");
    EXPECT_EQ(entry.th32ParentProcessID, static_cast<DWORD>(getppid()));
    EXPECT_GE(entry.cntThreads, 1u);
    EXPECT_TRUE(entry.pcPriClassBase == 4 || entry.pcPriClassBase == 6 || entry.pcPriClassBase == 8 ||
                entry.pcPriClassBase == 10 || entry.pcPriClassBase == 13)
        << entry.pcPriClassBase;
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(found);
  EXPECT_GT(count, 1);
  // First again restarts the walk.
  EXPECT_TRUE(Process32First(snapshot, &entry));
  EXPECT_TRUE(CloseHandle(snapshot));
}

TEST(Toolhelp, TheModuleSnapshotStartsWithTheProgramAndHoldsItsLibraries) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  ASSERT_TRUE(Module32First(snapshot, &entry));
  EXPECT_EQ(WideToUtf8(entry.szModule), "platform_processes_tests");
  // The path is compared in device form, as a caller of the snapshot would see it.
  EXPECT_EQ(CString(entry.szExePath), HostPathToDevice(SelfExe()));
  EXPECT_NE(entry.modBaseAddr, nullptr);
  EXPECT_GT(entry.modBaseSize, 0u);
  bool libc = false;
  while (Module32Next(snapshot, &entry)) libc = libc || WideToUtf8(entry.szModule).rfind("libc", 0) == 0;
  EXPECT_TRUE(libc);
  CloseHandle(snapshot);
}

TEST(Toolhelp, RefusalsCarryTheirCodes) {
  EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0x3FFFFFF0u), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  entry.dwSize = 4;  // too small a structure is never written past
  EXPECT_FALSE(Process32First(snapshot, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A process snapshot holds no modules.
  MODULEENTRY32 module{};
  // The size is right this time, so the refusal can only come from the kind of snapshot.
  module.dwSize = sizeof module;
  EXPECT_FALSE(Module32First(snapshot, &module));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  CloseHandle(snapshot);
  // entry.dwSize is still 4 here, so the call has two faults. The closed handle must be reported,
  // not the size.
  EXPECT_FALSE(Process32First(snapshot, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
