/*
 * Provides critical sections, events and atomic counters. An event is a kernel object reached
 * through its handle: setting it changes the flag under the kernel lock and then wakes the
 * waiters, which test the flag again and, for an auto-reset event, clear it. Critical sections and
 * counters use no handles or kernel lock.
 */
#include "platform/base/sync.h"

#include <thread>

#include "platform/base/winerror.h"

namespace {

// Both flags are plain bools, so signaled_ may be touched only with the kernel lock held; the wait
// code calls the two overrides that way.
class EventObject : public KernelObject {
 public:
  EventObject(bool manual, bool state) : manual_(manual), signaled_(state) {}
  bool IsSignaled() const override { return signaled_; }
  void OnWaitSatisfied() override {
    // The first wait to succeed clears an auto-reset event, so one SetEvent lets one waiter
    // through. A manual one stays set until ResetEvent.
    if (!manual_) signaled_ = false;
  }
  void Set(bool state) { signaled_ = state; }
  bool manual() const { return manual_; }

 private:
  bool manual_;
  bool signaled_;
};

std::shared_ptr<EventObject> FindEvent(HANDLE event) {
  // Also null for a live handle of another kind, such as a thread.
  auto object = LookupKernelObjectAs<EventObject>(event);
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace

// The mutex is set up and torn down by the struct's own constructor and destructor, so there is
// nothing to do here.
void InitializeCriticalSection(LPCRITICAL_SECTION) {}
void DeleteCriticalSection(LPCRITICAL_SECTION) {}
void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->mutex.lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->mutex.unlock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->mutex.try_lock() ? TRUE : FALSE; }

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
  return InsertKernelObject(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
  auto e = FindEvent(event);
  if (e == nullptr) return FALSE;
  {
    auto lock = KernelLock();
    e->Set(true);
  }
  KernelNotifyAll();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = FindEvent(event);
  if (e == nullptr) return FALSE;
  auto lock = KernelLock();
  // No notification follows, because clearing an event cannot complete a wait.
  e->Set(false);
  return TRUE;
}

BOOL PulseEvent(HANDLE event) {
  // Approximation: releases the waiters that are already blocked by setting the
  // event and giving them a moment, then resets it.
  auto e = FindEvent(event);
  if (e == nullptr) return FALSE;
  {
    auto lock = KernelLock();
    e->Set(true);
  }
  KernelNotifyAll();
  std::this_thread::yield();
  auto lock = KernelLock();
  e->Set(false);
  return TRUE;
}

LONG InterlockedIncrement(LONG volatile* value) {
  return __atomic_add_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* value) {
  return __atomic_sub_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(const_cast<LONG*>(target), value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(const_cast<LONG*>(target), &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  // On a mismatch the builtin stores the current value in comparand; on a match the two were equal
  // already. Either way this is the old value: with target 5 and comparand 3 it returns 5 and
  // target stays 5.
  return comparand;
}

LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(const_cast<LONG*>(target), value, __ATOMIC_SEQ_CST);
}
