// Top-level windows of other processes: listed with their owner, closed by a
// posted WM_CLOSE; sockets of ended processes are cleared away.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/base/winerror.h"
#include "platform/processes/processes.h"
#include "platform/windows/foreign_windows.h"
#include "platform/windows/winuser.h"
#include "platform/window_peers/peer_protocol.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Carries the wanted process id into the EnumWindows callback and the matches out, since the
// callback has just one LPARAM for both.
struct Found {
  DWORD processId;
  std::vector<HWND> windows;
};

// Lists all top-level windows and keeps those whose owner is the given process. The listing also
// has side effects that tests below depend on, such as removing sockets of ended processes.
std::vector<HWND> WindowsOf(DWORD processId) {
  Found found{processId, {}};
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Found*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == f->processId) f->windows.push_back(h);
        // TRUE keeps the enumeration going; stopping at a match would hide further windows of the
        // same process.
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
  // May still be empty after 20 seconds, so callers assert the size before using an element.
  return windows;
}

// Starts the window helper, a program with one window.
bool StartWindowHelper(PROCESS_INFORMATION* info) {
  // A local string, because CreateProcess takes a writable command line.
  std::u16string line = u"window_helper";
  STARTUPINFO startup{};
  startup.cb = DEVICE_STARTUPINFO_SIZE;
  return CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info) != FALSE;
}

// Gives each test its own state folder. Serving processes keep a socket there at windows/<process
// id>, which is the path the tests build by hand.
class ForeignWindows : public ::testing::Test {
 protected:
  // Set in the environment so that helper processes started later inherit it.
  void SetUp() override { setenv("DEVICE_DISPLAY", "headless", 1); }
  TempStateDir state_;
};

TEST_F(ForeignWindows, AnotherProcesssWindowIsListedAndClosesOnWmClose) {
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(StartWindowHelper(&info));
  std::vector<HWND> windows = AwaitWindows(info.dwProcessId);
  ASSERT_EQ(windows.size(), 1u);
  HWND hwnd = windows[0];
  EXPECT_TRUE(IsForeignWindowHandle(hwnd));
  // A foreign handle can be listed and posted to, but it does not count as a window of this
  // process.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_NE(GetWindowThreadProcessId(hwnd, nullptr), 0u);

  // Only WM_CLOSE crosses to another process.
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A zero timeout only polls: the helper must still be running after the refused message.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);

  EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0)) << "error " << GetLastError();
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  EXPECT_EQ(code, 7u) << "the window closed itself";
  EXPECT_FALSE(std::filesystem::exists(state_.path() + "/windows/" + std::to_string(info.dwProcessId)))
      << "a process that ends takes its socket with it";
  EXPECT_TRUE(WindowsOf(info.dwProcessId).empty());
  // The handle outlived its process, so posting to it must now fail.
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
  // This process could be found both directly and through its own socket; the window must come out
  // only once.
  EXPECT_EQ(std::count(mine.begin(), mine.end(), own), 1);
  for (HWND h : mine) EXPECT_FALSE(IsForeignWindowHandle(h));
  DestroyWindow(own);
}

TEST_F(ForeignWindows, ASocketLeftByAnEndedProcessIsRemoved) {
  std::string dir = state_.path() + "/windows";
  std::filesystem::create_directories(dir);
  // A process id that is not running: an exited child's.
  pid_t dead = fork();
  // _exit skips the exit handlers and buffers the child copied from the test program.
  if (dead == 0) _exit(0);
  // Reaping matters: until then the exited child remains as a zombie and its id still counts as
  // existing.
  waitpid(dead, nullptr, 0);
  std::string path = dir + "/" + std::to_string(dead);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies one byte less than the array holds; the zeroed struct then guarantees the terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);  // bound, never listening: what a killed process leaves
  ASSERT_TRUE(std::filesystem::exists(path));
  // The result is not needed; the listing itself does the clearing.
  WindowsOf(static_cast<DWORD>(dead));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Serves a made-up list of three windows at `path`, as an impostor would.
void ServeThreeFakeWindows(int listener) {
  for (;;) {
    int fd = accept(listener, nullptr, nullptr);
    // The only way out of the loop: accept fails once the listener has been shut down.
    if (fd < 0) return;
    char request[16];
    // Waits for the full 16-byte request, and sends nothing if the peer closes early.
    if (recv(fd, request, sizeof request, MSG_WAITALL) == sizeof request) {
      // A count of 3 followed by two numbers for each window.
      uint32_t reply[7] = {3, 0x10, 1, 0x20, 1, 0x30, 1};
      send(fd, reply, sizeof reply, MSG_NOSIGNAL);
    }
    close(fd);
  }
}

// Returns a listening socket that the caller must close, or -1 with nothing left open.
int ListenAt(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits for a path to appear or to vanish, as `present` asks, and checks once more at the end so
// that a timeout returns false.
bool AwaitPath(const std::string& path, bool present) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::filesystem::exists(path) != present && std::chrono::steady_clock::now() < deadline) usleep(10000);
  return std::filesystem::exists(path) == present;
}

// A socket named after a process but served by another is not that process.
TEST_F(ForeignWindows, APeerIsWhoItsCredentialsSayNotWhatItsSocketIsCalled) {
  std::string dir = state_.path() + "/windows";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  // A live process, so the socket bearing its id is not cleared away as a leftover and the owner
  // check is what decides.
  Child sleeper(BinaryDir() + "/proc_helper", {"sleep", "30000"});
  int listener = ListenAt(dir + "/" + std::to_string(sleeper.Pid()));
  ASSERT_GE(listener, 0);
  std::thread impostor(ServeThreeFakeWindows, listener);
  // The thread, which belongs to this test process, answers with three windows; none may be
  // credited to the sleeper.
  EXPECT_TRUE(WindowsOf(static_cast<DWORD>(sleeper.Pid())).empty());
  // Shutdown wakes the thread blocked in accept, so it must precede the join. Closing waits until
  // the thread no longer uses the descriptor.
  shutdown(listener, SHUT_RDWR);
  impostor.join();
  close(listener);
  sleeper.Kill();
}

// Another user who may write windows/ puts a socket of their own there: a
// folder others may write is not used at all.
TEST_F(ForeignWindows, AWindowsFolderOthersMayWriteIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user (uid 65534)";
  std::string dir = state_.path() + "/windows";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  // Search permission lets the second user reach windows/ inside the state folder without being
  // able to list or change the folder itself.
  ASSERT_EQ(chmod(state_.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    close(ready[0]);
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    // Named after the child's own id, so the credentials match and only the folder's permissions
    // can be the ground for refusal.
    int listener = ListenAt(dir + "/" + std::to_string(getpid()));
    if (listener < 0) _exit(11);
    // Sent after listen succeeded, so the parent does not look before there is something to find.
    if (write(ready[1], "x", 1) != 1) _exit(12);
    ServeThreeFakeWindows(listener);
    _exit(0);
  }
  // With the parent's write end closed, a child that exits early gives end of file here instead of
  // a read that never returns.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the second user could not serve";
  close(ready[0]);
  EXPECT_TRUE(WindowsOf(static_cast<DWORD>(other)).empty());
  EXPECT_NE(window_peers::PeerDirectoryProblem().find(dir), std::string::npos) << window_peers::PeerDirectoryProblem();
  // The child serves in an endless loop, so it has to be killed and then reaped.
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

// Peers that connect and say nothing keep no one else from an answer.
TEST_F(ForeignWindows, IdleConnectionsDoNotHideAProcesssWindows) {
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(StartWindowHelper(&info));
  std::vector<HWND> windows = AwaitWindows(info.dwProcessId);
  ASSERT_EQ(windows.size(), 1u);
  std::string path = state_.path() + "/windows/" + std::to_string(info.dwProcessId);
  std::vector<int> idle;
  // All 18 stay open and send nothing. That is more than a server handling one silent peer at a
  // time could get past quickly.
  for (int i = 0; i < 18; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    idle.push_back(fd);
  }
  EXPECT_EQ(WindowsOf(info.dwProcessId).size(), 1u);
  for (int fd : idle) close(fd);
  // Closing is checked as well as listing, after the idle connections are gone.
  EXPECT_TRUE(PostMessage(windows[0], WM_CLOSE, 0, 0));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
}

// A killed process cannot remove its socket; the next process that starts
// serving does, without anybody listing windows.
TEST_F(ForeignWindows, TheNextProcessRemovesTheSocketOfAKilledOne) {
  PROCESS_INFORMATION killed{}, next{};
  ASSERT_TRUE(StartWindowHelper(&killed));
  std::string killedSocket = state_.path() + "/windows/" + std::to_string(killed.dwProcessId);
  // The helper must have made its socket before it is killed, or there would be nothing left
  // behind to test.
  ASSERT_TRUE(AwaitPath(killedSocket, true));
  ASSERT_TRUE(TerminateProcess(killed.hProcess, 9));
  ASSERT_EQ(WaitForSingleObject(killed.hProcess, 20000), WAIT_OBJECT_0);
  ASSERT_TRUE(std::filesystem::exists(killedSocket)) << "a killed process removed its socket itself";

  ASSERT_TRUE(StartWindowHelper(&next));
  // Once the new socket exists the old one must already be gone, since the check below does not
  // wait. WindowsOf is deliberately not called here, because listing would remove the old socket
  // too.
  ASSERT_TRUE(AwaitPath(state_.path() + "/windows/" + std::to_string(next.dwProcessId), true));
  EXPECT_FALSE(std::filesystem::exists(killedSocket));
  TerminateProcess(next.hProcess, 0);
  WaitForSingleObject(next.hProcess, 20000);
  for (HANDLE h : {killed.hProcess, killed.hThread, next.hProcess, next.hThread}) CloseHandle(h);
}

}  // namespace
