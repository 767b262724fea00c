// Kernel objects behind HANDLE values: events, threads and (elsewhere)
// processes. A HANDLE is a number looked up in a table, never a pointer, so a
// stale or made-up value gives ERROR_INVALID_HANDLE instead of a crash.
//
// Waiting uses one process-wide lock and condition variable: objects change
// state under KernelLock() and then call KernelNotifyAll().
#pragma once

#include <memory>
#include <mutex>

#include "platform/base/wintypes.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Both are called with KernelLock() held.
  virtual bool IsSignaled() const = 0;
  virtual void OnWaitSatisfied() {}
};

std::unique_lock<std::mutex> KernelLock();
// Wakes every waiter so it re-checks its objects; call after a state change.
void KernelNotifyAll();

HANDLE InsertKernelObject(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupKernelObject(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupKernelObjectAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupKernelObject(handle));
}

BOOL CloseHandle(HANDLE handle);
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
