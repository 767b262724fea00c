// The process commands with real programs: listing and finding processes,
// starting them with and without waiting, ending them politely or by force.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>

#include "admin_commands/process_commands.h"
#include "admin_commands/process_launch.h"
#include "platform/base/codepage.h"
#include "platform/base/winerror.h"
#include "platform/files/paths.h"
#include "platform/processes/processes.h"
#include "platform/windows/winuser.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_state_dir.h"

namespace {

std::u16string Device(const std::string& host) { return HostPathToDevice(host).str(); }

// Short waits for the whole suite; each test that needs the real ones says so.
class ProcessCommands : public ::testing::Test {
 protected:
  // An ASSERT that fails here makes gtest skip the test body, so no test runs without its
  // directory. TearDown still runs in that case.
  void SetUp() override {
    // These waits are process-wide settings and not part of the fixture, which is why TearDown
    // sets them back. A test that needs other values calls SetProcessWaits again in its own body.
    admin_test::SetProcessWaits(10000, 10);
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal. dir_ takes the name only after the call has succeeded.
    char tmpl[] = "/tmp/process_commands.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    admin_test::SetProcessWaits(20000, 1000);
    RemoveTree(dir_);
  }
  // A copy of the helper under a name no other process has.
  std::string UniqueHelper(const std::string& stem) {
    // The test's own process id in the name keeps two runs of the suite at the same time from
    // finding each other's helpers: "finder_" in process 412 becomes "finder_412".
    std::string path = dir_ + "/" + stem + std::to_string(getpid());
    // copy_file carries the permissions over, so the copy stays executable, and it throws if the
    // copy fails.
    std::filesystem::copy_file(BinaryDir() + "/admin_helper", path);
    return path;
  }
  std::string dir_;
};

// Signal 0 delivers nothing and only checks that the process exists and may be signalled. The
// answer is therefore also false for a process the caller has no right to signal; the test that
// uses this runs as root.
bool Alive(DWORD pid) { return kill(static_cast<pid_t>(pid), 0) == 0; }

TEST_F(ProcessCommands, GetAllProcessesListsThisProcessWithItsModulePath) {
  CAF_GetAllProcesses command;
  CProcessList list;
  // The result arrives three ways: the return value, m_bResult and the list passed in. The count
  // comparison below ties that list to the command's own m_ProcessList.
  ASSERT_TRUE(command.GetAllProcesses(list));
  EXPECT_TRUE(command.m_bResult);
  EXPECT_EQ(list.GetCount(), command.m_ProcessList.GetCount());
  char exe[PATH_MAX];
  // readlink does not terminate the text, so the length it returns has to travel with the buffer;
  // the module path comparison builds its string from exe and n.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  ASSERT_GT(n, 0);
  bool found = false;
  // GetNext moves p on before it hands out the item, so the continue below cannot get stuck on one
  // entry.
  for (POSITION p = list.GetHeadPosition(); p != nullptr;) {
    CProcessItem* item = list.GetNext(p);
    EXPECT_NE(item->m_dwProcessID, 0u);
    // The id check above covers each process in the list; the checks after this line hold for the
    // test program alone.
    if (item->m_dwProcessID != GetCurrentProcessId()) continue;
    found = true;
    EXPECT_EQ(WideToUtf8(item->m_strExeName.str()), "admin_commands_tests");
    EXPECT_EQ(item->m_strModulePath, HostPathToDevice(std::string(exe, static_cast<size_t>(n))));
    EXPECT_EQ(item->m_dwParentProcessID, static_cast<DWORD>(getppid()));
    // Only a lower bound, because the number of threads in the test program is not fixed.
    EXPECT_GE(item->m_dwThreadCount, 1u);
    EXPECT_TRUE(item->m_strAdditionalText.IsEmpty());
  }
  EXPECT_TRUE(found);
}

TEST_F(ProcessCommands, AProcessThatMapsNoModuleOfItsNameHasAnEmptyModulePath) {
  // The host's kernel threads map no files at all; where they are visible, one stands in.
  CAF_GetAllProcesses command;
  CProcessList list;
  ASSERT_TRUE(command.GetAllProcesses(list));
  // The first kernel thread found settles the test and returns. Falling out of the loop means
  // there was none, as in a container with its own process ids, and the test then counts as
  // skipped, not passed.
  for (POSITION p = list.GetHeadPosition(); p != nullptr;) {
    CProcessItem* item = list.GetNext(p);
    if (item->m_strExeName != CString(u"kthreadd")) continue;
    EXPECT_TRUE(item->m_strModulePath.IsEmpty());
    return;
  }
  GTEST_SKIP() << "no kernel thread visible here";
}

TEST_F(ProcessCommands, FindProcessFindsASecondInstanceButNeverTheCaller) {
  std::string finder = UniqueHelper("finder_");
  // Alone, the caller does not find itself.
  EXPECT_EQ(RunChild(finder, {"find", "0"}).exitCode, 1);
  // The test program has another name than the helper, so FindProcess would not have to leave out
  // its caller here. An empty answer shows that the first child is gone before the sleeper starts.
  CAF_GetAllProcesses command;
  CProcessItem item;
  EXPECT_FALSE(command.FindProcess(Utf8ToWide(finder.substr(finder.rfind('/') + 1)).c_str(), item));

  Child sleeper(finder, {"sleep", "30000"});
  // Until it has said so, the child may still be this program, not the finder.
  ASSERT_EQ(sleeper.ReadLine(), "sleeping");
  // The child gets the sleeper's id as an argument, so its exit code 0 can stand for having found
  // that very process and not just one of the same name.
  std::string pid = std::to_string(sleeper.Pid());
  // The instance started second finds the first one.
  EXPECT_EQ(RunChild(finder, {"find", pid}).exitCode, 0);
  // Names that differ only in case match.
  std::string upper = finder.substr(finder.rfind('/') + 1);
  // Only the letters change: "finder_412" is searched as "FINDER_412". The module path checked
  // below must still be that of the file as it is spelled on disk.
  for (char& c : upper) c = static_cast<char>(toupper(c));
  ASSERT_TRUE(command.FindProcess(Utf8ToWide(upper).c_str(), item));
  EXPECT_EQ(item.m_dwProcessID, static_cast<DWORD>(sleeper.Pid()));
  EXPECT_EQ(item.m_strModulePath, HostPathToDevice(finder));
}

TEST_F(ProcessCommands, ProcessesThatRefuseTheQueryAreLeftOut) {
  // Only root can start a child as another user, so without root the test is skipped.
  if (geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root to drop to one";
  std::string finder = UniqueHelper("hidden_");
  // mkdtemp creates the directory for its owner alone (0700). The unprivileged child has to pass
  // through it to start the helper copy, otherwise it would fail before it searched at all.
  chmod(dir_.c_str(), 0755);
  Child sleeper(finder, {"sleep", "30000"});  // root's instance
  ASSERT_EQ(sleeper.ReadLine(), "sleeping");
  ChildOptions options;
  options.asUnprivileged = true;
  // Another user's instance is not reported: it refuses the query.
  ChildResult r = RunChild(finder, {"find", std::to_string(sleeper.Pid())}, options);
  // The same call returns 0 in the test above, where both processes belong to one user. Code 1
  // here therefore comes from the change of user.
  EXPECT_EQ(r.exitCode, 1) << r.err;
}

// The status tells how the start went, not how the program ended: "exit 4" still gives 0. A
// program that cannot be started gives 2, and one that outlasts the wait gives 3.
TEST_F(ProcessCommands, CreateProcessStatusForEveryOutcome) {
  std::string record = dir_ + "/ran";
  struct Case {
    const char* what;
    std::u16string program;
    BOOL wait;
    DWORD endWait;
    LONG status;
  } cases[] = {
      {"missing program", u"no_such_program_here", TRUE, 10000, 2},
      {"waited for and ended", u"proc_helper exit 4", TRUE, 10000, 0},
      {"waited for, still running", u"proc_helper sleep 3000", TRUE, 100, 3},
      {"not waited for", u"proc_helper sleep 3000", FALSE, 10000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the wait from SetUp for each case. With 100 the sleeper is still running when the
    // wait is over; with 10000 a waiting command would sit through the whole sleep.
    admin_test::SetProcessWaits(c.endWait, 10);
    CAF_CreateProcess command;
    // The sleepers run for 3000 ms, so staying under two seconds shows that the command did not
    // wait for their end. The last case would take three seconds if its FALSE were ignored.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(command.CreateProcess(c.program.c_str(), u"unused", c.wait), c.status);
    EXPECT_EQ(command.m_lStatus, c.status);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

TEST_F(ProcessCommands, AReusedOrLoadedCommandReportsTheNewStartNotAnOldFailure) {
  // One object is used for all three starts, so a status that is set on failure but not reset on
  // success would show up as the old 2 or 3.
  CAF_CreateProcess command;
  EXPECT_EQ(command.CreateProcess(u"no_such_program_here", u"", TRUE), 2);
  EXPECT_EQ(command.CreateProcess(u"proc_helper exit 0", u"", TRUE), 0);
  command.m_lStatus = 3;  // as loaded from a stream that carried a failure
  // Execute takes no arguments and works from the fields, which still hold the program and the
  // wait flag of the call before. Only the status was changed by hand.
  command.Execute();
  EXPECT_EQ(command.m_lStatus, 0);
}

TEST_F(ProcessCommands, ACommandLineLongerThanTheBufferNeverRuns) {
  std::string record = dir_ + "/ran";
  std::u16string base = u"proc_helper record " + Device(record) + u" ";
  // Pads the line to exactly 259 characters: a base of 60 gets 199 times x. The base must not be
  // longer than 259, or the unsigned subtraction wraps around.
  std::u16string fits = base + std::u16string(259 - base.size(), u'x');
  std::u16string tooLong = fits + u"y";
  ASSERT_EQ(fits.size(), 259u);
  CAF_CreateProcess command;
  // The 260 character line has to go first. The line that fits creates the record file, and after
  // that its absence could no longer prove that nothing was started.
  EXPECT_EQ(command.CreateProcess(tooLong.c_str(), u"", TRUE), 2);
  EXPECT_FALSE(std::filesystem::exists(record)) << "a cut line must not start anything";
  EXPECT_EQ(command.CreateProcess(fits.c_str(), u"", TRUE), 0);
  EXPECT_TRUE(std::filesystem::exists(record));
}

class Undelivered : public CAF_CreateProcess {
 public:
  // Replaces the delivery itself, so the command is never carried out and only the handling of a
  // failed Send is tested. That gives status 1, apart from the 2 of a program that could not be
  // started.
  BOOL Send(DWORD) override { return FALSE; }
};

TEST_F(ProcessCommands, AnUndeliveredCreateProcessReportsOne) {
  Undelivered command;
  EXPECT_EQ(command.CreateProcess(u"proc_helper exit 0", u"", TRUE), 1);
}

class CountingTerminate : public CAF_TerminateProcess {
 public:
  // Counts the deliveries and passes each one on, so the command behaves as usual. A count of 0
  // after TerminateProcess means that the polite close was enough.
  BOOL Send(DWORD argument) override {
    ++sends;
    return CAF_TerminateProcess::Send(argument);
  }
  int sends = 0;
};

// Returns the process handle, which the caller must close, or nullptr if the start failed; *pid is
// written only on success.
HANDLE StartProcess(const std::u16string& line, DWORD* pid) {
  // CreateProcess takes the command line as writable memory, so it gets a copy and not the
  // caller's constant string.
  std::u16string buffer = line;
  STARTUPINFO startup{};
  startup.cb = DEVICE_STARTUPINFO_SIZE;
  PROCESS_INFORMATION info{};
  if (!CreateProcess(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return nullptr;
  // Nobody uses the thread handle, so it is closed at once. The process handle stays open, because
  // the exit code is read through it after the process has ended.
  CloseHandle(info.hThread);
  *pid = info.dwProcessId;
  return info.hProcess;
}

bool HasWindow(DWORD pid) {
  struct Search {
    DWORD pid;
    bool found;
  } s{pid, false};
  // The callback must be a plain function, so the lambda captures nothing and gets the search
  // through the LPARAM.
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        // Once found, the flag stays set. The callback returns TRUE to go on to the next window,
        // so a later window of another process must not clear it.
        s->found = s->found || owner == s->pid;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

TEST_F(ProcessCommands, AProcessWithAWindowClosesPolitelyWithoutTheCommand) {
  TempStateDir state;
  // The child inherits the environment at its start, so this has to come before StartProcess.
  setenv("DEVICE_DISPLAY", "headless", 1);
  DWORD pid = 0;
  HANDLE process = StartProcess(u"window_helper", &pid);
  ASSERT_NE(process, nullptr);
  // StartProcess returns before the helper has created its window, so the test polls every 10 ms
  // for up to 20 seconds. Ending the process earlier would take the path for a process without
  // windows, with a send and exit code 99.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!HasWindow(pid) && std::chrono::steady_clock::now() < deadline) usleep(10000);
  ASSERT_TRUE(HasWindow(pid));

  CountingTerminate command;
  // 99 is the exit code for a forced end and 7 the one the helper gives itself when its window
  // closes, so the code read below tells the two ways apart.
  EXPECT_EQ(command.TerminateProcess(pid, 99), 1);
  EXPECT_EQ(command.sends, 0);
  DWORD code = 0;
  // The exit code is final only once the process has ended; before that GetExitCodeProcess reports
  // STILL_ACTIVE.
  ASSERT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  GetExitCodeProcess(process, &code);
  EXPECT_EQ(code, 7u) << "closed through its window, not terminated";
  CloseHandle(process);
}

TEST_F(ProcessCommands, AProcessWithoutWindowsIsTerminatedAtOnce) {
  admin_test::SetProcessWaits(20000, 1000);  // the real waits: skipping the polite one must be immediate
  DWORD pid = 0;
  HANDLE process = StartProcess(u"proc_helper sleep 30000", &pid);
  ASSERT_NE(process, nullptr);
  CountingTerminate command;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(command.TerminateProcess(pid, 99), 1);
  // The limit is half of the 20000 ms set above, so sitting out that wait would fail the test. The
  // short waits from SetUp would pass unnoticed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(command.sends, 1);
  DWORD code = 0;
  ASSERT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  GetExitCodeProcess(process, &code);
  EXPECT_EQ(code, 99u);
  CloseHandle(process);
}

TEST_F(ProcessCommands, AMissingProcessIsGone) {
  pid_t dead = fork();
  // _exit leaves without running the exit handlers or flushing the output buffers that the child
  // copied from the test program.
  if (dead == 0) _exit(0);
  // Until it is reaped, an ended child keeps its entry in the process table. Only after waitpid
  // does the id belong to no process, which the command must report as 1.
  waitpid(dead, nullptr, 0);
  CAF_TerminateProcess command;
  EXPECT_EQ(command.TerminateProcess(static_cast<DWORD>(dead), 0), 1);
}

TEST_F(ProcessCommands, AProcessThatMayNotBeOpenedIsNotReportedGone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root to drop to one";
  DWORD pid = 0;
  HANDLE process = StartProcess(u"proc_helper sleep 30000", &pid);
  ASSERT_NE(process, nullptr);
  // The unprivileged helper may not touch this (root's) process: result 0, and it still runs.
  ChildOptions options;
  options.asUnprivileged = true;
  // The helper's exit code carries the command's result here, so 0 means not ended and is no sign
  // of success.
  ChildResult r = RunChild(BinaryDir() + "/admin_helper", {"terminate", std::to_string(pid)}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Alive(pid));
  // The global function on the test's own handle, not the command: it ends the sleeper, which
  // would otherwise run on for the rest of its 30 seconds.
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
}

}  // namespace
