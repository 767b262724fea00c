#include "platform/processes/process_object.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/winerror.h"
#include "platform/processes/processes.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace processes {

// Shared by the object and its watcher, so either may go first.
struct ProcessState {
  int pidfd = -1;
  int cancel = -1;  // eventfd: the handle is gone, stop watching
  bool child = false;
  // Guarded by KernelLock().
  bool ended = false;
  bool terminated = false;
  DWORD terminatedWith = 0;
  DWORD exitCode = STILL_ACTIVE;

  ~ProcessState() {
    if (pidfd >= 0) close(pidfd);
    if (cancel >= 0) close(cancel);
  }
};

namespace {

// The processes this one started and has not reaped yet: every handle to one
// of them shares its state, so a termination through any handle gives the
// exit code it names.
std::mutex g_childrenMutex;
std::map<pid_t, std::weak_ptr<ProcessState>>& Children() {
  static auto* children = new std::map<pid_t, std::weak_ptr<ProcessState>>;
  return *children;
}

std::shared_ptr<ProcessState> StartedChild(pid_t pid) {
  std::lock_guard<std::mutex> lock(g_childrenMutex);
  auto it = Children().find(pid);
  return it == Children().end() ? nullptr : it->second.lock();
}

void ForgetChild(pid_t pid) {
  std::lock_guard<std::mutex> lock(g_childrenMutex);
  Children().erase(pid);
}

// How a process ended, as far as this process can tell.
struct Ending {
  bool known = false;   // reaped here: the host said how it ended
  bool exited = false;  // by itself, with `status`; else killed by signal `status`
  int status = 0;
};

// Reaps a process this one started; for any other the ending stays unknown.
Ending Reap(const ProcessState& s) {
  Ending e;
  if (!s.child) return e;
  siginfo_t info{};
  int rc;
  do {
    rc = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(s.pidfd), &info, WEXITED);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return e;
  e.known = true;
  e.exited = info.si_code == CLD_EXITED;
  e.status = info.si_status;
  return e;
}

// Called with KernelLock() held. A process killed by TerminateProcess ends
// with the code it named; one killed from elsewhere with 128 + the signal.
DWORD ExitCodeOf(const ProcessState& s, const Ending& e) {
  if (e.known && e.exited) return static_cast<DWORD>(e.status);
  if (s.terminated) return s.terminatedWith;
  return e.known ? static_cast<DWORD>(128 + e.status) : 0;
}

void MarkEnded(const std::shared_ptr<ProcessState>& s) {
  Ending ending = Reap(*s);
  {
    auto lock = KernelLock();
    if (s->ended) return;
    s->exitCode = ExitCodeOf(*s, ending);
    s->ended = true;
  }
  KernelNotifyAll();
}

bool PidfdReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

void Watch(std::shared_ptr<ProcessState> s, pid_t pid) {
  for (;;) {
    pollfd fds[2] = {{s->pidfd, POLLIN, 0}, {s->cancel, POLLIN, 0}};
    int n = poll(fds, s->child ? 1 : 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
      if (s->child) ForgetChild(pid);
      MarkEnded(s);
      return;
    }
    if (!s->child && fds[1].revents != 0) return;
  }
}

}  // namespace

ProcessObject::ProcessObject(pid_t pid, int pidfd, DWORD access, bool child)
    : pid_(pid), access_(access) {
  if (!child) {
    if (auto started = StartedChild(pid)) {
      close(pidfd);
      state_ = std::move(started);
      return;
    }
  }
  state_ = std::make_shared<ProcessState>();
  state_->pidfd = pidfd;
  state_->child = child;
  if (child) {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    Children()[pid] = state_;
  }
  if (child || (access & SYNCHRONIZE) != 0) {
    state_->cancel = eventfd(0, EFD_CLOEXEC);
    std::thread(Watch, state_, pid).detach();
  }
}

ProcessObject::~ProcessObject() {
  // A started process stays watched until it ends, so it is reaped.
  if (!state_->child && state_->cancel >= 0) {
    uint64_t one = 1;
    ssize_t ignored = write(state_->cancel, &one, sizeof one);
    (void)ignored;
  }
}

bool ProcessObject::IsSignaled() const {
  if (state_->ended) return true;
  // Handles without a watcher look for themselves. A started process is
  // reaped by its watcher only, so its exit code is never lost.
  if (state_->cancel < 0 && PidfdReadable(state_->pidfd)) {
    state_->ended = true;
    state_->exitCode = ExitCodeOf(*state_, Ending{});
  }
  return state_->ended;
}

bool ProcessObject::Terminate(DWORD exitCode) {
  {
    auto lock = KernelLock();
    if (state_->ended) return true;
    state_->terminated = true;
    state_->terminatedWith = exitCode;
  }
  if (syscall(SYS_pidfd_send_signal, state_->pidfd, SIGKILL, nullptr, 0) == 0) return true;
  // Gone already (ESRCH): it ended by itself.
  return errno == ESRCH;
}

DWORD ProcessObject::ExitCode() const {
  auto lock = KernelLock();
  if (!IsSignaled()) return STILL_ACTIVE;
  return state_->exitCode;
}

}  // namespace processes
