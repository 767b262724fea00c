/*
 * Runs device threads on detached host threads and keeps the thread id and last error of each
 * thread. CreateThread puts a ThreadObject in the handle table and starts the host thread, which
 * waits at a gate if created suspended, calls the start routine and records the exit code through
 * Finish. Finishing and resuming change the object under the kernel lock and then notify, so that
 * waits on the thread or its gate see the change.
 */
#include "platform/base/thread.h"

#include <atomic>
#include <thread>

#include "platform/base/winerror.h"

namespace {

std::atomic<DWORD> g_nextThreadId{0x1000};
// 0 means that no id has been given yet. Threads not started by CreateThread get theirs at the
// first GetCurrentThreadId call.
thread_local DWORD t_threadId = 0;
thread_local DWORD t_lastError = 0;

// Once finished it stays signaled, as a satisfied wait clears nothing. The id is set before the
// object enters the table and then stays fixed, so it is read without the lock; the other fields
// need it once the thread runs.
class ThreadObject : public KernelObject {
 public:
  explicit ThreadObject(bool suspended) : suspended_(suspended) {}
  bool IsSignaled() const override { return finished_; }

  DWORD id = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  bool suspended_;
  bool finished_ = false;
  DWORD exitCode = STILL_ACTIVE;
};

// Thrown by ExitThread to unwind to the thread's start routine.
struct ThreadExit {
  DWORD code;
};

void Finish(const std::shared_ptr<ThreadObject>& self, DWORD code) {
  {
    auto lock = KernelLock();
    // Set together with finished_ under one lock, so whoever sees the thread finished also reads
    // its final code.
    self->exitCode = code;
    self->finished_ = true;
  }
  KernelNotifyAll();
}

// A separate object because the thread's own signal means that it has finished, while this one
// means that it may start.
class SuspendGate : public KernelObject {
 public:
  explicit SuspendGate(std::shared_ptr<ThreadObject> t) : thread(std::move(t)) {}
  bool IsSignaled() const override { return !thread->suspended_; }
  std::shared_ptr<ThreadObject> thread;
};

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

// Not a table entry: table values are multiples of 4 and -2 is not, so functions that accept it
// test for it before the lookup.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto self = std::make_shared<ThreadObject>((flags & CREATE_SUSPENDED) != 0);
  self->id = g_nextThreadId.fetch_add(1);
  HANDLE handle = InsertKernelObject(self);
  if (threadId != nullptr) *threadId = self->id;
  bool suspended = (flags & CREATE_SUSPENDED) != 0;
  // The lambda's copy of self keeps the object alive even if the creator closes the handle at
  // once.
  std::thread([self, start, parameter, suspended] {
    t_threadId = self->id;
    if (suspended) {
      HANDLE gate = InsertKernelObject(std::make_shared<SuspendGate>(self));
      // If ResumeThread ran before the gate existed, suspended_ is already false and this returns
      // without blocking.
      WaitForSingleObject(gate, INFINITE);
      CloseHandle(gate);
    }
    DWORD code = 0;
    try {
      code = start(parameter);
    } catch (const ThreadExit& e) {
      code = e.code;
    }
    Finish(self, code);
  }).detach();
  return handle;
}

DWORD ResumeThread(HANDLE thread) {
  auto t = LookupKernelObjectAs<ThreadObject>(thread);
  if (t == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  DWORD previous;
  {
    auto lock = KernelLock();
    // Suspension is a flag, not a count: the first resume of a suspended thread returns 1, a
    // second one 0.
    previous = t->suspended_ ? 1 : 0;
    t->suspended_ = false;
  }
  KernelNotifyAll();
  return previous;
}

// Call it only on a thread started by CreateThread, whose handler catches this. Destructors run on
// the way out, and a catch-all handler in between must rethrow.
void ExitThread(DWORD exitCode) { throw ThreadExit{exitCode}; }

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto t = LookupKernelObjectAs<ThreadObject>(thread);
  if (t == nullptr || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto lock = KernelLock();
  *exitCode = t->exitCode;
  return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread == GetCurrentThread()) return TRUE;
  auto t = LookupKernelObjectAs<ThreadObject>(thread);
  if (t == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto lock = KernelLock();
  t->priority = priority;  // recorded only: host scheduling is left alone
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto t = LookupKernelObjectAs<ThreadObject>(thread);
  // Also the answer for the GetCurrentThread value, which the lookup does not find.
  if (t == nullptr) return THREAD_PRIORITY_NORMAL;
  auto lock = KernelLock();
  return t->priority;
}

DWORD GetThreadIdOfHandle(HANDLE thread) {
  if (thread == GetCurrentThread()) return GetCurrentThreadId();
  auto t = LookupKernelObjectAs<ThreadObject>(thread);
  return t == nullptr ? 0 : t->id;
}
