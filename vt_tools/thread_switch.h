// VT_CThreadSwitch: a window that runs calls on its own thread for any other
// thread. A caller posts a call record (function and four 32-bit arguments)
// as VT_WM_THREADSWITCH_CALL and may wait until the call has run, up to a
// time-out or while a worker thread keeps running. A waiter that gives up
// cancels the call under the lock, so it never runs late and never reports
// to a caller that has gone. The time-out bounds the wait until the call
// starts, not the call itself.
//
// The window must exist (created on the thread that is to run the calls)
// before anything is posted; this class does not create it. When the window
// or this object goes, every call still queued is cancelled and freed, and
// its waiter returns 0.
#pragma once

#include <atomic>
#include <memory>

#include "platform/base/afxmt.h"
#include "platform/framework/cwnd.h"

#define VT_WM_THREADSWITCH_CALL 0x457u

class VT_CWorkerThread;

typedef void (*VT_THREADSWITCHPROC)(DWORD arg1, DWORD arg2, DWORD arg3, DWORD arg4);

// Allocated by the poster; freed by the window thread, or by the poster when the post fails.
struct ThreadSwitchCall {
  DWORD arg1, arg2, arg3, arg4;
  VT_THREADSWITCHPROC function;  // null runs nothing
  std::atomic<LONG>* done;       // the waiting caller's flag (1 done, 2 window gone), or null
  BOOL cancelled;                // set by a waiter that gave up (under the lock)
};

class VT_CThreadSwitch : public CWnd {
  DECLARE_DYNAMIC(VT_CThreadSwitch)
 public:
  VT_CThreadSwitch();
  // Destroys the window if it still exists, and cancels every queued call.
  ~VT_CThreadSwitch() override;

  // Without waiting: the post result (non-zero when posted). Waiting: 1 when
  // the call ran, 0 when the post failed or the time-out (INFINITE: none)
  // passed before it started. From the window's own thread a waited call runs at once.
  DWORD PostCall(VT_THREADSWITCHPROC function, DWORD arg1, DWORD arg2, DWORD arg3, DWORD arg4, BOOL wait,
                 DWORD timeout);
  // As PostCall, but a waiter waits while `worker` reports that it runs.
  DWORD PostCallWhileRunning(VT_THREADSWITCHPROC function, DWORD arg1, DWORD arg2, DWORD arg3, DWORD arg4,
                             BOOL wait, const VT_CWorkerThread* worker);

  // On the window's thread: runs the record's call unless cancelled, frees it.
  afx_msg LRESULT OnThreadSwitchCall(WPARAM unused, LPARAM record);

 protected:
  // The window is gone: its queued calls will never be handled.
  void PostNcDestroy() override;

 private:
  // The lock and the calls posted and not yet handled. Waiters hold it too,
  // so it outlives this object for as long as one of them looks at it.
  struct Calls;
  // Frees every queued call and releases its waiter.
  void CancelQueued();

  template <class GiveUp>
  DWORD Post(VT_THREADSWITCHPROC function, DWORD arg1, DWORD arg2, DWORD arg3, DWORD arg4, BOOL wait,
             GiveUp giveUp);

  std::shared_ptr<Calls> m_calls;
  DECLARE_MESSAGE_MAP()
};

namespace vt_test {
// Call records allocated and not yet freed, in the whole process.
LONG LiveThreadSwitchCalls();
}  // namespace vt_test
