// Opening running processes by id, terminating them, their exit codes.
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/base/winerror.h"
#include "platform/processes/proc_files.h"
#include "platform/processes/process_object.h"
#include "platform/processes/processes.h"

namespace {

// Stands for the calling process without a kernel object behind it, so functions compare against
// it before they call Lookup.
constexpr intptr_t kCurrentProcess = -1;

std::shared_ptr<processes::ProcessObject> Lookup(HANDLE process) {
  auto object = LookupKernelObjectAs<processes::ProcessObject>(process);
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(kCurrentProcess); }

HANDLE OpenProcess(DWORD access, BOOL, DWORD processId) {
  pid_t pid = static_cast<pid_t>(processId);
  bool gone = false;
  // An id above the range of pid_t turns negative in the cast and is refused here.
  if (processId == 0 || static_cast<DWORD>(pid) != processId || pid < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!processes::MayOpenProcess(pid, &gone)) {
    SetLastError(gone ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The process may have ended since the check above, so a failure is reported like an id that
  // does not exist. On success the ProcessObject takes over the descriptor; for a child this
  // process started, it closes it and shares the state already kept.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Close-on-exec comes with the pidfd; nothing started later inherits it.
  return InsertKernelObject(std::make_shared<processes::ProcessObject>(pid, pidfd, access, false));
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  // Does not return. Only the low 8 bits of the code survive, so 256 ends as 0.
  if (process == GetCurrentProcess()) _exit(static_cast<int>(exitCode & 0xFF));
  auto object = Lookup(process);
  if (object == nullptr) return FALSE;
  if ((object->access() & PROCESS_TERMINATE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Terminate also succeeds for a process that has already ended, so false means the signal could
  // not be sent.
  if (!object->Terminate(exitCode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (exitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process == GetCurrentProcess()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  // A process that this one neither started nor terminated reports 0 once it has ended, because
  // its real status cannot be collected.
  auto object = Lookup(process);
  if (object == nullptr) return FALSE;
  *exitCode = object->ExitCode();
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  if (process == GetCurrentProcess()) return GetCurrentProcessId();
  auto object = Lookup(process);
  // 0 can signal failure because OpenProcess never accepts it as an id.
  return object == nullptr ? 0 : static_cast<DWORD>(object->pid());
}
