// VT_CMsgQ: a bounded queue of message objects with a delivery thread.
//
// Producers on any thread Put heap objects derived from CObject; the queue
// owns each one it accepts until it has been delivered (and destroyed) or
// discarded. The delivery thread hands them, oldest first and one at a time,
// to the consumer: the callback when there is one, else the target window
// through a synchronous send of VT_WM_MSGQ_DELIVER (wParam: user data, lParam:
// the message). A consumer accepts by returning exactly 1; otherwise the same
// message is offered again after a pause, and the ones behind it wait.
//
// The consumer may stop, clear or destroy the queue while it handles a
// message. The delivery thread is then let go at once instead of awaited: it
// destroys the message it was delivering and ends without touching the queue
// again, so the queue can be started again (EnsureRunning) or go away.
#pragma once

#include <atomic>
#include <memory>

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
  // Stops the delivery thread (waiting without limit), which destroys the
  // waiting messages. From the consumer, the thread is let go instead.
  void Stop();
  BOOL IsRunning() const { return m_thread.HasThread(); }
  BOOL EnsureRunning();
  // Discards every waiting message (stopping and restarting the delivery thread).
  void Clear();

  const CString& GetName() const { return m_strName; }
  INT_PTR GetCount() { return m_list.LockedGetCount(); }
  const VT_CWorkerThread& GetWorker() const { return m_thread; }

 private:
  // What one delivery thread shares with the queue; it outlives the queue.
  struct DeliveryRun;

  BOOL StartThread();
  // Called by the consumer (the callback on the delivery thread, or the
  // window's handler of a delivery): lets the thread go without waiting for
  // it and takes the waiting messages out of its hands. False for any other
  // caller, who can wait for the thread.
  bool ReleaseFromConsumer();
  static DWORD DeliveryThread(VT_CWorkerThread* thread);
  // False when the queue let the thread go meanwhile: the queue may be gone.
  bool Deliver(VT_CWorkerThread* thread, DeliveryRun& run);
  // Removes and destroys every message still in the list.
  void DestroyWaiting();

  CString m_strName;
  std::atomic<UINT> m_nCapacity{100};
  std::atomic<DWORD_PTR> m_dwUserData{0};
  std::atomic<HWND> m_hTarget{nullptr};
  std::atomic<Callback> m_pfnCallback{nullptr};
  VT_CWorkerThread m_thread;
  VT_CObListSync m_list;
  std::shared_ptr<DeliveryRun> m_run;
};

namespace vt_test {
// Pause before a refused message is offered again (10 ms normally); returns the previous one.
DWORD SetQueueRetryDelay(DWORD milliseconds);
}  // namespace vt_test
