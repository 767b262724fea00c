// Top-level windows of other processes: listed with their owner, closed by a
// posted WM_CLOSE; sockets of ended processes are cleared away.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/base/winerror.h"
#include "platform/processes/processes.h"
#include "platform/windows/foreign_windows.h"
#include "platform/windows/winuser.h"
#include "tests/support/temp_state_dir.h"

namespace {

struct Found {
  DWORD processId;
  std::vector<HWND> windows;
};

std::vector<HWND> WindowsOf(DWORD processId) {
  Found found{processId, {}};
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Found*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == f->processId) f->windows.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.windows;
}

// The helper's window, once it has one (bounded wait for its start-up).
std::vector<HWND> AwaitWindows(DWORD processId) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<HWND> windows;
  while ((windows = WindowsOf(processId)).empty() && std::chrono::steady_clock::now() < deadline) usleep(10000);
  return windows;
}

class ForeignWindows : public ::testing::Test {
 protected:
  void SetUp() override { setenv("DEVICE_DISPLAY", "headless", 1); }
  TempStateDir state_;
};

TEST_F(ForeignWindows, AnotherProcesssWindowIsListedAndClosesOnWmClose) {
  std::u16string line = u"window_helper";
  STARTUPINFO startup{};
  startup.cb = DEVICE_STARTUPINFO_SIZE;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  std::vector<HWND> windows = AwaitWindows(info.dwProcessId);
  ASSERT_EQ(windows.size(), 1u);
  HWND hwnd = windows[0];
  EXPECT_TRUE(IsForeignWindowHandle(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_NE(GetWindowThreadProcessId(hwnd, nullptr), 0u);

  // Only WM_CLOSE crosses to another process.
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);

  EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0)) << "error " << GetLastError();
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  EXPECT_EQ(code, 7u) << "the window closed itself";
  EXPECT_FALSE(std::filesystem::exists(state_.path() + "/windows/" + std::to_string(info.dwProcessId)))
      << "a process that ends takes its socket with it";
  EXPECT_TRUE(WindowsOf(info.dwProcessId).empty());
  EXPECT_FALSE(PostMessage(hwnd, WM_CLOSE, 0, 0));
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
}

TEST_F(ForeignWindows, ThisProcesssOwnWindowIsListedOnceAsItsOwn) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = u"ForeignWindowsTestOwn";
  RegisterClass(&wc);
  HWND own = CreateWindowEx(0, u"ForeignWindowsTestOwn", u"own", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  std::vector<HWND> mine = WindowsOf(GetCurrentProcessId());
  EXPECT_EQ(std::count(mine.begin(), mine.end(), own), 1);
  for (HWND h : mine) EXPECT_FALSE(IsForeignWindowHandle(h));
  DestroyWindow(own);
}

TEST_F(ForeignWindows, ASocketLeftByAnEndedProcessIsRemoved) {
  std::string dir = state_.path() + "/windows";
  std::filesystem::create_directories(dir);
  // A process id that is not running: an exited child's.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  std::string path = dir + "/" + std::to_string(dead);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);  // bound, never listening: what a killed process leaves
  ASSERT_TRUE(std::filesystem::exists(path));
  WindowsOf(static_cast<DWORD>(dead));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
