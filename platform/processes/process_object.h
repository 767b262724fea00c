// The kernel object behind a process handle (private to this folder).
//
// It follows a host process through a pidfd. When somebody may wait on it
// (a process this one started, or one opened with SYNCHRONIZE), a watcher
// thread blocks on the pidfd and marks the object ended, then wakes the
// waiters; a started process is also reaped there, so no zombie is left
// behind even when nobody waits. Other handles answer "ended?" by looking
// at the pidfd.
#pragma once

#include <sys/types.h>

#include <memory>

#include "platform/base/handles.h"

namespace processes {

struct ProcessState;

class ProcessObject : public KernelObject {
 public:
  // Takes ownership of `pidfd`. `child`: this process started it.
  ProcessObject(pid_t pid, int pidfd, DWORD access, bool child);
  ~ProcessObject() override;

  bool IsSignaled() const override;

  pid_t pid() const { return pid_; }
  DWORD access() const { return access_; }
  // Sends the kill signal and records the exit code it stands for.
  bool Terminate(DWORD exitCode);
  DWORD ExitCode() const;

 private:
  pid_t pid_;
  DWORD access_;
  std::shared_ptr<ProcessState> state_;
};

// Stands for the main thread of a process: signalled when the process ends.
class ProcessThreadObject : public KernelObject {
 public:
  explicit ProcessThreadObject(std::shared_ptr<ProcessObject> process) : process_(std::move(process)) {}
  bool IsSignaled() const override { return process_->IsSignaled(); }

 private:
  std::shared_ptr<ProcessObject> process_;
};

}  // namespace processes
