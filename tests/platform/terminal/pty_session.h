// Runs a function or a program on a pseudo-terminal and talks to it as a
// person at a terminal would: writes keys, reads the output, resizes.
// Every wait is bounded and returns as soon as what it waits for arrives.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PtySession {
 public:
  PtySession() = default;
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (report_ >= 0) close(report_);
  }

  // Runs `child(reportFd)` in a new session whose controlling terminal is a
  // pseudo-terminal of `columns` x `rows`; its return value is the exit code.
  // Anything the child writes to reportFd ends up in report().
  bool Start(int columns, int rows, const std::function<int(int reportFd)>& child) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(pipeFds[0]);
      setenv("TERM", "xterm-256color", 1);
      _exit(child(pipeFds[1]));
    }
    close(pipeFds[1]);
    report_ = pipeFds[0];
    fcntl(master_, F_SETFL, O_NONBLOCK);
    fcntl(report_, F_SETFL, O_NONBLOCK);
    return true;
  }

  // Runs a program (searched in PATH when it has no slash).
  bool StartProgram(int columns, int rows, std::vector<std::string> argv) {
    return Start(columns, rows, [argv](int) {
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      return 127;
    });
  }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) {
          Pump(10);
          continue;
        }
        return;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Waits until `needle` appears in the output after `from` (an offset into
  // output()); false when `timeoutMs` passes first or the child ended.
  bool WaitForOutput(std::string_view needle, int timeoutMs, size_t from = 0) {
    return WaitUntil(timeoutMs, [&] { return output_.find(needle, from) != std::string::npos; });
  }
  // Waits until the output grows past `seen` bytes.
  bool WaitForMoreOutput(size_t seen, int timeoutMs) {
    return WaitUntil(timeoutMs, [&] { return output_.size() > seen; });
  }
  bool WaitForReport(std::string_view needle, int timeoutMs) {
    return WaitUntil(timeoutMs, [&] { return report_text_.find(needle) != std::string::npos; });
  }

  // Waits for the child to end, reading its output meanwhile; the status as
  // waitpid() gives it, or -1 after the time-out.
  int WaitExit(int timeoutMs) {
    long long deadline = Now() + timeoutMs;
    while (pid_ > 0) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        // The terminal passes output on asynchronously: read until its end.
        while (!(masterClosed_ && reportClosed_) && Now() < deadline) Pump(static_cast<int>(deadline - Now()));
        return status;
      }
      if (Now() >= deadline) return -1;
      Pump(20);
    }
    return -1;
  }

  // The terminal modes the child left behind (the pair shares them).
  termios Modes() const {
    termios modes{};
    tcgetattr(master_, &modes);
    return modes;
  }

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }
  const std::string& report() const { return report_text_; }

 private:
  static long long Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }

  template <typename Done>
  bool WaitUntil(int timeoutMs, Done done) {
    long long deadline = Now() + timeoutMs;
    for (;;) {
      if (done()) return true;
      long long left = deadline - Now();
      if (left <= 0) return false;
      if (!Pump(static_cast<int>(left)) && !done()) {
        // Nothing can arrive any more once both channels are closed.
        if (masterClosed_ && reportClosed_) return false;
      }
    }
  }

  // Reads whatever arrives within `waitMs`; false when nothing arrived.
  bool Pump(int waitMs) {
    pollfd fds[2] = {{masterClosed_ ? -1 : master_, POLLIN, 0}, {reportClosed_ ? -1 : report_, POLLIN, 0}};
    if (poll(fds, 2, waitMs) <= 0) return false;
    bool got = false;
    got |= Drain(fds[0], master_, output_, masterClosed_);
    got |= Drain(fds[1], report_, report_text_, reportClosed_);
    return got;
  }

  static bool Drain(const pollfd& p, int fd, std::string& into, bool& closed) {
    if (p.fd < 0 || p.revents == 0) return false;
    char buffer[4096];
    bool got = false;
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        got = true;
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) closed = true;  // EIO: the child's side closed
      return got;
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  bool masterClosed_ = false;
  bool reportClosed_ = false;
  std::string output_;
  std::string report_text_;
};
