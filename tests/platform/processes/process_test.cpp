// Processes started, waited on, opened and terminated, with real programs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/codepage.h"
#include "platform/base/thread.h"
#include "platform/base/winerror.h"
#include "platform/files/paths.h"
#include "platform/processes/processes.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Starts `line`; false when CreateProcess refuses it.
bool Start(const std::u16string& line, PROCESS_INFORMATION* info) {
  // CreateProcess takes the command line as a writable buffer, so it gets a copy and the caller's
  // string stays as it was. With no application name given, the program has to be found from the
  // line itself.
  std::u16string buffer = line;
  STARTUPINFO startup{};
  startup.cb = DEVICE_STARTUPINFO_SIZE;
  return CreateProcess(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info) != 0;
}

// Command lines need paths in device form, while the checks afterwards read the same file through
// its host path, so tests keep the host path and convert it only when they build a line.
std::u16string Device(const std::string& host) { return HostPathToDevice(host).str(); }

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/process_test.XXXXXX";
    // mkdtemp writes the unique name over the X's in place, which is why tmpl is an array and not
    // a pointer to a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { RemoveTree(dir_); }
  std::string dir_;
};

// A file that is missing or cannot be opened reads as an empty string, so comparing with non-empty
// contents also proves that the file was written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Processes, ExitCodeAfterTheWaitAndBothHandlesSignalled) {
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(Start(u"proc_helper exit 5", &info));
  EXPECT_NE(info.dwProcessId, 0u);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  // A timeout of 0 only polls: once the process handle is signalled, the thread handle must be
  // signalled already, with no further wait.
  EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(GetProcessId(info.hProcess), info.dwProcessId);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_TRUE(CloseHandle(info.hThread));
  // The handle value is used again after CloseHandle on purpose: a closed handle has to be
  // refused, even though its process ended normally and its code was read before.
  EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Processes, ARunningProcessIsStillActiveUntilTerminatedWithItsCode) {
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(Start(u"proc_helper sleep 30000", &info));
  // The helper sleeps for 30 seconds and this wait lasts 30 ms, so a timeout is the expected
  // answer and the process is surely alive for the next query.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 30), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(TerminateProcess(info.hProcess, 42));
  // Termination need not be complete when TerminateProcess returns. The exit code is read only
  // after this wait, since before it STILL_ACTIVE could still be the answer.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
}

TEST(Processes, AStartedProcessIsReapedEvenWhenNobodyWaits) {
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(Start(u"proc_helper exit 0", &info));
  // The id is kept because both handles are closed next, after which it is the only way left to
  // ask about the process.
  pid_t pid = static_cast<pid_t>(info.dwProcessId);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  // Bounded: the watcher reaps within moments of the end.
  for (int i = 0; i < 500 && kill(pid, 0) == 0; ++i) usleep(10000);
  // Signal 0 delivers nothing and only tests whether the process exists. It still succeeds for a
  // zombie, so a failure here means the child was reaped, not merely that it ended. The loop above
  // allows 500 rounds of 10 ms, about 5 seconds.
  EXPECT_NE(kill(pid, 0), 0) << "left as a zombie";
}

TEST_F(ScratchDir, MissingProgramsAndShellCharactersNeverRunAnything) {
  std::string marker = dir_ + "/marker";
  PROCESS_INFORMATION info{};
  EXPECT_FALSE(Start(u"no_such_program_anywhere", &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Each of these lines would create the marker file if a shell ever saw it. They cover a path
  // with and without quotes, a real program name with a command stuck to it, and a command
  // substitution. All must fail as a program that was not found.
  for (const std::string& line : {dir_ + "/a;touch " + marker, "\"" + dir_ + "/a;touch " + marker + "\"",
                                  "proc_helper;touch " + marker, "$(touch " + marker + ")"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(Start(Utf8ToWide(line), &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
  // Through a real program: the characters arrive as they were written.
  std::string record = dir_ + "/args";
  // The helper writes its arguments from the third on, one per line. The first keeps its
  // semicolon, dollar sign and parentheses; the second loses its quotes but keeps its blank, so
  // two lines are expected and not three.
  ASSERT_TRUE(Start(u"proc_helper record " + Device(record) + u" ;touch$(id) \"a b\"", &info));
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  EXPECT_EQ(ReadAll(record), ";touch$(id)\na b\n");
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST_F(ScratchDir, AnUnquotedProgramWithBlanksIsFoundByItsPrefixes) {
  std::filesystem::create_directory(dir_ + "/dir with space");
  std::string program = dir_ + "/dir with space/helper copy";
  std::filesystem::copy_file(BinaryDir() + "/proc_helper", program);
  std::string record = dir_ + "/args";
  PROCESS_INFORMATION info{};
  // Without quotes the line can be cut at several blanks: "dir", "dir with", "dir with
  // space/helper" and "dir with space/helper copy". Only the last names an existing file, so
  // "record" must become the first argument and "x" the one recorded.
  ASSERT_TRUE(Start(Device(program) + u" record " + Device(record) + u" x", &info));
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  EXPECT_EQ(ReadAll(record), "x\n");
}

TEST_F(ScratchDir, AFileThatIsNoProgramIsRefused) {
  std::string file = dir_ + "/notes.txt";
  std::ofstream(file) << "text";
  PROCESS_INFORMATION info{};
  EXPECT_FALSE(Start(Device(file), &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A newly written file has no execute permission, which gave the access error above. With the
  // permission granted, the contents are what is wrong, and the error must change accordingly.
  chmod(file.c_str(), 0700);
  EXPECT_FALSE(Start(Device(file), &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

TEST(Processes, OpenProcessChecksExistenceAccessRightsAndOwner) {
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // This id is far above the largest process id Linux hands out (4194304), so no running process
  // can have it by chance.
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x3FFFFFF0u), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A process this one did not start: waited on, and terminated with the right.
  Child child(BinaryDir() + "/proc_helper", {"sleep", "30000"});
  DWORD pid = static_cast<DWORD>(child.Pid());
  HANDLE waitOnly = OpenProcess(SYNCHRONIZE, FALSE, pid);
  ASSERT_NE(waitOnly, nullptr);
  EXPECT_EQ(WaitForSingleObject(waitOnly, 0), WAIT_TIMEOUT);
  // Rights belong to the handle, not to the caller: the same user may end this process, but not
  // through a handle opened for waiting alone.
  EXPECT_FALSE(TerminateProcess(waitOnly, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE killer = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(killer, nullptr);
  EXPECT_TRUE(TerminateProcess(killer, 9));
  child.Wait();
  EXPECT_EQ(WaitForSingleObject(waitOnly, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  // The code must be known although CreateProcess did not start this process, and it is read
  // through a handle opened with the terminate right only.
  EXPECT_TRUE(GetExitCodeProcess(killer, &code));
  EXPECT_EQ(code, 9u);
  CloseHandle(waitOnly);
  CloseHandle(killer);
}

TEST(Processes, AnotherUsersProcessAnswersAccessDenied) {
  if (geteuid() == 0) {
    // Seen from an unprivileged user, this (root's) process is another user's.
    ChildOptions options;
    options.asUnprivileged = true;
    // The helper's exit code carries the result back: 0 would mean that the open succeeded, any
    // error code that it was refused.
    ChildResult r = RunChild(BinaryDir() + "/proc_helper", {"open", std::to_string(getpid())}, options);
    EXPECT_EQ(r.exitCode, static_cast<int>(ERROR_ACCESS_DENIED)) << r.err;
    return;
  }
  struct stat st {};
  // The owner of /proc/1 shows whose process 1 is. In a container it may belong to the current
  // user, and then a refusal cannot be expected.
  if (stat("/proc/1", &st) != 0 || st.st_uid == getuid()) GTEST_SKIP() << "no process of another user to try";
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 1), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Starting a program changes no file's mode, whatever its name, and whether
// the start succeeds or not.
TEST_F(ScratchDir, StartingAProgramChangesNoFilesMode) {
  std::filesystem::copy_file(BinaryDir() + "/proc_helper", dir_ + "/tool.exe");
  chmod((dir_ + "/tool.exe").c_str(), 0700);
  std::ofstream(dir_ + "/notes.com") << "text";
  std::ofstream(dir_ + "/setup.EXE") << "text";
  const struct {
    const char* name;
    mode_t mode;
    bool starts;
  } cases[] = {{"notes.com", 0644, false}, {"setup.EXE", 0640, false}, {"tool.exe", 0700, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir_ + "/" + c.name;
    // The mode is set explicitly, so the umask in force when the file was created plays no part in
    // the comparison below.
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    PROCESS_INFORMATION info{};
    EXPECT_EQ(Start(Device(file) + u" exit 0", &info), c.starts);
    if (c.starts) {
      WaitForSingleObject(info.hProcess, 10000);
      CloseHandle(info.hProcess);
      CloseHandle(info.hThread);
    }
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

// With no descriptor left to watch it through, the program must not go on
// running untracked: it is ended and reaped, and the failure is reported.
TEST(Processes, AProgramThatCannotBeTrackedIsEndedAndReaped) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Alone in a child of its own, so filling the descriptor table hurts no other test.
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Lowering the soft limit leaves only the numbers 0 to 63, so the loop below soon runs out.
    // O_CLOEXEC keeps the held descriptors out of a program that is started.
    limit.rlim_cur = 64;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
    std::vector<int> held;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    PROCESS_INFORMATION info{};
    bool started = Start(u"proc_helper sleep 30000", &info);
    // Read before the descriptors are closed, so that nothing done in between can replace the
    // error.
    DWORD error = GetLastError();
    for (int fd : held) close(fd);
    // _exit skips the exit handlers and buffered output copied from the test runner. A fresh fork
    // has no children of its own, so any child found below can only come from Start.
    if (started) _exit(11);
    if (error != static_cast<DWORD>(ERROR_TOO_MANY_OPEN_FILES)) _exit(12);
    // Nothing of it is left: no child running, none to reap.
    _exit(waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no limit, 11 reported started, 12 another error, 13 the program lives on";
}

TEST(Processes, ALineLongerThanTheDevicesLimitIsRefusedAtOnce) {
  // The prefix has 19 characters, so this line is 19 over the limit. Cutting it to the limit later
  // shortens only the run of x's, an extra argument the helper ignores.
  std::u16string line = u"proc_helper exit 0 " + std::u16string(DEVICE_PROCESS_LINE_LIMIT, u'x');
  PROCESS_INFORMATION info{};
  EXPECT_FALSE(Start(line, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  // At the limit it still starts.
  line.resize(DEVICE_PROCESS_LINE_LIMIT);
  ASSERT_TRUE(Start(line, &info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
}

}  // namespace
