/*
 * Starts other programs for the tests and collects their output and exit codes. RunChild runs a
 * program to its end; when root asks for an unprivileged run, it first copies the program to a
 * fresh directory and probes whether that user can reach it. Child keeps a program running in the
 * background while the test reads its lines, polls it, kills it or waits for it. Both paths fork,
 * connect pipes and reap through WaitFor.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_state_dir.h"

namespace {

constexpr uid_t kUnprivileged = 65534;

// The pointers refer to the caller's strings, so program and args must outlive the vector. execv
// needs the closing null.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Retries when a signal interrupts the wait. A child that was itself ended by a signal has no exit
// code and gives -1.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string BinaryDir() {
  char path[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) throw std::runtime_error("cannot find the test executable");
  std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.find_last_of('/'));
}

namespace {

// Runs `program` as it is, dropping to the unprivileged user when asked.
ChildResult RunDirectly(const std::string& program, const std::vector<std::string>& args,
                        const ChildOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the spare pipe ends out of the new program, while the dup2 copies on 0, 1
  // and 2 survive. If the program inherited the write end of its own input, it would never see
  // that input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<char*> argv = Argv(program, args);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The group has to change first, because after setuid the process no longer has the right to
    // change it.
    if (options.asUnprivileged && geteuid() == 0 && (setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0))
      _exit(126);
    execv(program.c_str(), argv.data());
    // _exit skips the exit handlers and buffered output that the child copied from the test
    // process.
    _exit(127);
  }
  close(in[0]);
  // While the parent held a write end, its reads would never report the end of output and the loop
  // below would not finish.
  close(out[1]);
  close(err[1]);
  // A program that closes its input early now makes write fail instead of killing the test
  // process. The setting stays in force for the whole process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (options.input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  ChildResult result;
  std::string* sinks[] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 || in[1] >= 0) {
    // Built anew each round: poll skips an output already set to -1, and the zeroed revents make
    // an interrupted round do nothing.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    if (poll(fds, in[1] >= 0 ? 3 : 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open;
      }
    }
    if (in[1] >= 0 && fds[2].revents != 0) {
      ssize_t n = write(in[1], options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // Closing after the last byte tells the program that its input is complete; a failed write
      // gives up on the rest.
      if (n < 0 || written == options.input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  result.exitCode = WaitFor(pid);
  return result;
}

// Why the unprivileged user cannot run `program` with the device state
// directory of this process; empty when it can.
std::string UnreachableForUnprivileged(const std::string& program) {
  const char* state = getenv("DEVICE_STATE_DIR");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The probe runs in a child because the switch cannot be undone. access checks the real user,
    // which setuid changes as well when root calls it.
    if (setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0) _exit(1);
    if (access(program.c_str(), X_OK) != 0) _exit(2);
    if (state != nullptr && access(state, X_OK) != 0) _exit(3);
    _exit(0);
  }
  switch (WaitFor(pid)) {
    case 0: return std::string();
    case 1: return "cannot switch to uid 65534";
    case 2: return "uid 65534 cannot run " + program + " (no directory it can enter)";
    case 3: return "uid 65534 cannot reach the device state directory " + std::string(state);
    default: return "cannot check what uid 65534 can reach";
  }
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options) {
  // Without root there is no user to switch to, so the program runs in place.
  if (!options.asUnprivileged || geteuid() != 0) return RunDirectly(program, args, options);
  std::string dir = (std::filesystem::temp_directory_path() / "quintara-exec-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  std::string copy = dir + program.substr(program.find_last_of('/'));
  ChildResult result;
  std::error_code failed;
  // mkdtemp makes a directory that only its owner can enter, so it is opened up before another
  // user can run the copy.
  if (chmod(dir.c_str(), 0755) != 0 || !std::filesystem::copy_file(program, copy, failed) ||
      chmod(copy.c_str(), 0755) != 0) {
    result.skipped = "cannot copy " + program + " to " + dir;
  } else {
    result.skipped = UnreachableForUnprivileged(copy);
  }
  // A reason in skipped means that the program was never started; the caller gets that reason
  // instead of an exit code.
  if (result.skipped.empty()) result = RunDirectly(copy, args, options);
  RemoveTree(dir);
  return result;
}

// Only standard output is piped; input and errors stay those of the test process.
Child::Child(const std::string& program, const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv = Argv(program, args);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(out[1], 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  out_ = out[0];
}

Child::~Child() {
  // pid_ is -1 once Wait has reaped the child, so the kill cannot hit an unrelated process that
  // got the same number.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitFor(pid_);
  }
  if (out_ >= 0) close(out_);
}

// One read may bring several lines, so the surplus stays in buffered_ for later calls: "a\nb\n"
// gives "a" now and "b" next without another read. An empty result means either a blank line or
// the end of output.
std::string Child::ReadLine() {
  while (true) {
    size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    char buffer[256];
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string();
    buffered_.append(buffer, static_cast<size_t>(n));
  }
}

bool Child::Running() {
  if (pid_ <= 0) return false;
  siginfo_t info{};
  // Looks without reaping, so Wait still gets the exit code.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  // With WNOHANG, si_pid stays 0 as long as the child has not exited.
  return info.si_pid == 0;
}

int Child::Wait() {
  if (pid_ <= 0) return -1;
  int code = WaitFor(pid_);
  pid_ = -1;
  return code;
}

void Child::Kill() {
  // Only sends the signal; Wait or the destructor still has to reap the child.
  if (pid_ > 0) kill(pid_, SIGKILL);
}
