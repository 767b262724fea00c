// VT_CMsgQ: a bounded queue of message objects with a delivery thread.
//
// Producers on any thread Put heap objects derived from CObject; the queue
// owns each one it accepts until it has been delivered (and destroyed) or
// discarded. The delivery thread hands them, oldest first and one at a time,
// to the consumer: the callback when there is one, else the target window
// through a synchronous send of VT_WM_MSGQ_DELIVER (wParam: user data, lParam:
// the message). A consumer accepts by returning exactly 1; otherwise the same
// message is offered again after a pause, and the ones behind it wait.
#pragma once

#include <atomic>

#include "platform/base/cstring.h"
#include "vt_tools/oblist_sync.h"
#include "vt_tools/worker_thread.h"

#define VT_WM_MSGQ_DELIVER 0x7401u

class VT_CMsgQ {
 public:
  // Reads the message during the call only; 1 accepts it.
  typedef DWORD (*Callback)(DWORD_PTR userData, CObject* message);

  // Named "Default Que", capacity 100, no consumer; the delivery thread starts at once.
  VT_CMsgQ();
  // Stops the delivery thread and destroys every message still waiting.
  virtual ~VT_CMsgQ();
  VT_CMsgQ(const VT_CMsgQ&) = delete;
  VT_CMsgQ& operator=(const VT_CMsgQ&) = delete;

  // TRUE when queued; FALSE when the queue was full and the message was destroyed.
  virtual BOOL Put(CObject* message);

  // Sets the five fields; restarts nothing. A capacity of (UINT)-1 is no practical limit.
  void Configure(LPCWSTR name, DWORD_PTR userData, Callback callback, HWND target, UINT capacity);
  // Stops the delivery thread (waiting without limit), which destroys the waiting messages.
  void Stop();
  BOOL IsRunning() const { return m_thread.HasThread(); }
  BOOL EnsureRunning();
  // Discards every waiting message (stopping and restarting the delivery thread).
  void Clear();

  const CString& GetName() const { return m_strName; }
  INT_PTR GetCount() { return m_list.LockedGetCount(); }
  const VT_CWorkerThread& GetWorker() const { return m_thread; }

 private:
  BOOL StartThread();
  static DWORD DeliveryThread(VT_CWorkerThread* thread);
  void Deliver(VT_CWorkerThread* thread);
  // Removes and destroys every message still in the list.
  void DestroyWaiting();

  CString m_strName;
  std::atomic<UINT> m_nCapacity{100};
  std::atomic<DWORD_PTR> m_dwUserData{0};
  std::atomic<HWND> m_hTarget{nullptr};
  std::atomic<Callback> m_pfnCallback{nullptr};
  VT_CWorkerThread m_thread;
  VT_CObListSync m_list;
};

namespace vt_test {
// Pause before a refused message is offered again (10 ms normally); returns the previous one.
DWORD SetQueueRetryDelay(DWORD milliseconds);
}  // namespace vt_test
