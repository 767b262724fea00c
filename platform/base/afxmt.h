// The framework's synchronisation classes over the platform's primitives.
#pragma once

#include "platform/base/sync.h"
#include "platform/base/thread.h"

// Common interface that lets CSingleLock hold a critical section or an event without knowing
// which. CEvent keeps its handle in m_hObject; CCriticalSection leaves it null and works on m_sect
// instead.
class CSyncObject {
 public:
  virtual ~CSyncObject() = default;
  virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
  virtual BOOL Unlock() = 0;
  HANDLE m_hObject = nullptr;
};

class CCriticalSection : public CSyncObject {
 public:
  CCriticalSection() { InitializeCriticalSection(&m_sect); }
  ~CCriticalSection() override { DeleteCriticalSection(&m_sect); }
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;
  // The timeout is ignored: the call blocks until the section is entered, so it has no failure
  // result.
  BOOL Lock(DWORD = INFINITE) override {
    EnterCriticalSection(&m_sect);
    return TRUE;
  }
  BOOL Unlock() override {
    LeaveCriticalSection(&m_sect);
    return TRUE;
  }
  operator CRITICAL_SECTION*() { return &m_sect; }
  CRITICAL_SECTION m_sect;
};

class CEvent : public CSyncObject {
 public:
  // The initial state comes before manualReset here, the reverse of CreateEvent's order.
  explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCWSTR name = nullptr,
                  LPSECURITY_ATTRIBUTES attributes = nullptr) {
    m_hObject = CreateEvent(attributes, manualReset, initiallyOwn, name);
  }
  ~CEvent() override { CloseHandle(m_hObject); }
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;
  BOOL SetEvent() { return ::SetEvent(m_hObject); }
  BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
  BOOL PulseEvent() { return ::PulseEvent(m_hObject); }
  BOOL Lock(DWORD timeout = INFINITE) override { return WaitForSingleObject(m_hObject, timeout) == WAIT_OBJECT_0; }
  // Does not signal the event. After a successful Lock on an auto-reset event, the next waiter
  // needs a SetEvent.
  BOOL Unlock() override { return TRUE; }
  operator HANDLE() const { return m_hObject; }
};

// Scoped lock: unlocks in its destructor what it locked.
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE) : m_pObject(object) {
    if (initialLock) Lock();
  }
  ~CSingleLock() { Unlock(); }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  // Not counted: a second Lock on a held object returns TRUE without locking again, so one Unlock
  // releases it. The object is not owned and must outlive this lock.
  BOOL Lock(DWORD timeout = INFINITE) {
    if (m_bAcquired) return TRUE;
    m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
  }
  BOOL Unlock() {
    // A failed unlock leaves m_bAcquired set, and the result is then FALSE. With nothing held the
    // call returns TRUE.
    if (m_bAcquired) m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
  }
  BOOL IsLocked() const { return m_bAcquired; }

 private:
  CSyncObject* m_pObject;
  BOOL m_bAcquired = FALSE;
};
