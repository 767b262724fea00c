/*
 * Maps handle numbers to shared objects and lets threads wait on them. Inserting, looking up,
 * duplicating and closing touch just the table, under its own mutex; a wait first turns its
 * handles into shared pointers and then tests the objects under the kernel mutex. Code that
 * changes an object's state does so under that second mutex and then notifies, which makes blocked
 * waits test their objects again.
 */
#include "platform/base/handles.h"

#include <chrono>
#include <condition_variable>
#include <unordered_map>
#include <vector>

#include "platform/base/winerror.h"

namespace {

struct Kernel {
  std::mutex mutex;
  std::condition_variable changed;
  std::mutex tableMutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> table;
  uintptr_t next = 0x100;
};

// Never destroyed: threads may still wait or close handles during static destruction.
Kernel& K() {
  static Kernel* k = new Kernel;
  return *k;
}

}  // namespace

std::unique_lock<std::mutex> KernelLock() { return std::unique_lock<std::mutex>(K().mutex); }

void KernelNotifyAll() { K().changed.notify_all(); }

HANDLE InsertKernelObject(std::shared_ptr<KernelObject> object) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.tableMutex);
  uintptr_t value = k.next;
  // Values count up (0x100, 0x104, 0x108) and a closed one is not handed out again, so a stale
  // handle cannot reach a newer object.
  k.next += 4;
  k.table.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupKernelObject(HANDLE handle) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.tableMutex);
  auto it = k.table.find(reinterpret_cast<uintptr_t>(handle));
  return it == k.table.end() ? nullptr : it->second;
}

BOOL CloseHandle(HANDLE handle) {
  // Declared outside the block so that the object's destructor, if this was the last reference,
  // runs after the table mutex is released.
  std::shared_ptr<KernelObject> doomed;
  {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.tableMutex);
    auto it = k.table.find(reinterpret_cast<uintptr_t>(handle));
    if (it == k.table.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    doomed = std::move(it->second);
    k.table.erase(it);
  }
  // The object itself goes when its last handle and its last waiter let go.
  return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD) {
  std::shared_ptr<KernelObject> object = LookupKernelObject(source);
  if (object == nullptr || target == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *target = InsertKernelObject(std::move(object));
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive if another thread closes a handle during the wait.
  std::vector<std::shared_ptr<KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    objects.push_back(LookupKernelObject(handles[i]));
    if (objects.back() == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  Kernel& k = K();
  std::unique_lock<std::mutex> lock(k.mutex);
  for (;;) {
    if (waitAll) {
      // Nothing is consumed until all are signaled at the same moment, so an incomplete set leaves
      // auto-reset events set.
      bool all = true;
      for (auto& o : objects) all = all && o->IsSignaled();
      if (all) {
        for (auto& o : objects) o->OnWaitSatisfied();
        return WAIT_OBJECT_0;
      }
    } else {
      for (DWORD i = 0; i < count; ++i) {
        // The lowest signaled index wins and only that object is consumed: with 1 and 2 both
        // signaled the result is WAIT_OBJECT_0 + 1.
        if (objects[i]->IsSignaled()) {
          objects[i]->OnWaitSatisfied();
          return WAIT_OBJECT_0 + i;
        }
      }
    }
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (milliseconds == INFINITE) {
      k.changed.wait(lock);
    } else if (k.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look: a state change may have raced with the time-out.
      milliseconds = 0;
    }
  }
}
