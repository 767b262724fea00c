// VT_CWorkerThread: a platform thread that works for one owner object, with an
// auto-reset wake event that also serves as its stop signal.
//
// Start and Stop are called by the owner's thread; the thread function reads
// IsRunning, GetOwner and the wake event. Stop keeps handling messages sent to
// the calling thread's windows while it waits, so a thread that is sending to
// such a window (a queue's consumer) can finish and end.
#pragma once

#include <atomic>

#include "platform/base/afxmt.h"
#include "platform/base/cstring.h"
#include "platform/base/thread.h"

class VT_CWorkerThread;
// Runs on the new thread; gets the wrapper, returns the exit code.
typedef DWORD (*VT_WORKERPROC)(VT_CWorkerThread* thread);

class VT_CWorkerThread {
 public:
  explicit VT_CWorkerThread(LPCWSTR name = nullptr);
  // Stops the thread, waiting without limit.
  virtual ~VT_CWorkerThread();
  VT_CWorkerThread(const VT_CWorkerThread&) = delete;
  VT_CWorkerThread& operator=(const VT_CWorkerThread&) = delete;

  // TRUE when a thread runs afterwards; FALSE when one already ran or none could
  // be made. CREATE_SUSPENDED in `flags` leaves it suspended (see Resume).
  BOOL Start(VT_WORKERPROC proc, BOOL useWakeEvent, void* owner, DWORD flags = 0, UINT stackSize = 0,
             LPSECURITY_ATTRIBUTES security = nullptr, int priority = THREAD_PRIORITY_NORMAL);
  // Clears the running flag, signals the wake event (when in use) and waits at
  // most `timeout` ms for the thread to end. Does nothing when not running.
  // Called on the thread itself it does not wait: the thread ends when it
  // next looks at IsRunning, and HasThread is FALSE at once.
  void Stop(DWORD timeout);

  // Pass-throughs to the platform thread; 0 and nothing done without a thread.
  // Suspend fails (0xFFFFFFFF) on a started thread: the platform suspends threads
  // only at creation (Start with CREATE_SUSPENDED).
  DWORD Suspend();
  DWORD Resume();
  int GetPriority();
  BOOL SetPriority(int priority);

  BOOL IsRunning() const { return m_bRunning.load(); }
  BOOL HasThread() const { return m_hThread != nullptr; }
  HANDLE GetHandle() const { return m_hThread; }
  DWORD GetThreadId() const { return m_nThreadId; }
  // Whether the caller runs on this wrapper's thread.
  BOOL IsCurrentThread() const { return m_hThread != nullptr && m_nThreadId == ::GetCurrentThreadId(); }
  void* GetOwner() const { return m_pOwner; }
  void SetName(LPCWSTR name) { m_strName = name; }
  const CString& GetName() const { return m_strName; }

  void Wake() { m_wake.SetEvent(); }
  void ResetWake() { m_wake.ResetEvent(); }
  BOOL WaitForWake(DWORD timeout) { return m_wake.Lock(timeout); }

 private:
  static DWORD Entry(LPVOID self);

  std::atomic<BOOL> m_bRunning{FALSE};
  BOOL m_bUseWakeEvent = FALSE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadId = 0;
  CEvent m_wake{FALSE, FALSE};
  void* m_pOwner = nullptr;
  VT_WORKERPROC m_pfnProc = nullptr;
  CString m_strName;
};
