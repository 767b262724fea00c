#include "vt_tools/thread_switch.h"

#include "platform/base/systime.h"
#include "vt_tools/worker_thread.h"

IMPLEMENT_DYNAMIC(VT_CThreadSwitch, CWnd)

BEGIN_MESSAGE_MAP(VT_CThreadSwitch, CWnd)
  ON_MESSAGE(VT_WM_THREADSWITCH_CALL, &VT_CThreadSwitch::OnThreadSwitchCall)
END_MESSAGE_MAP()

VT_CThreadSwitch::~VT_CThreadSwitch() {
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
}

template <class GiveUp>
DWORD VT_CThreadSwitch::Post(VT_THREADSWITCHPROC function, DWORD arg1, DWORD arg2, DWORD arg3, DWORD arg4,
                             BOOL wait, GiveUp giveUp) {
  if (wait && m_hWnd != nullptr && GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId()) {
    // The window's thread cannot handle the message while it waits for it.
    if (function != nullptr) function(arg1, arg2, arg3, arg4);
    return 1;
  }
  // Without a window the post would become a message to this thread, which
  // nobody hands to OnThreadSwitchCall: the record would never be freed.
  if (m_hWnd == nullptr) return 0;
  std::atomic<LONG> done{0};
  auto* call = new ThreadSwitchCall{arg1, arg2, arg3, arg4, function, wait ? &done : nullptr, FALSE};
  BOOL posted = ::PostMessage(m_hWnd, VT_WM_THREADSWITCH_CALL, 0, reinterpret_cast<LPARAM>(call));
  if (!posted) {
    delete call;
    return 0;
  }
  if (!wait) return static_cast<DWORD>(posted);
  for (;;) {
    if (done.load() != 0) return 1;
    if (giveUp()) {
      CSingleLock lock(&m_lock, TRUE);
      if (done.load() != 0) return 1;
      call->cancelled = TRUE;
      return 0;
    }
    Sleep(1);
  }
}

DWORD VT_CThreadSwitch::PostCall(VT_THREADSWITCHPROC function, DWORD arg1, DWORD arg2, DWORD arg3, DWORD arg4,
                                 BOOL wait, DWORD timeout) {
  DWORD deadline = GetTickCount() + timeout;
  return Post(function, arg1, arg2, arg3, arg4, wait, [&] {
    // Signed difference, so the deadline holds across the tick counter's wrap.
    return timeout != INFINITE && static_cast<LONG>(deadline - GetTickCount()) <= 0;
  });
}

DWORD VT_CThreadSwitch::PostCallWhileRunning(VT_THREADSWITCHPROC function, DWORD arg1, DWORD arg2, DWORD arg3,
                                             DWORD arg4, BOOL wait, const VT_CWorkerThread* worker) {
  return Post(function, arg1, arg2, arg3, arg4, wait, [&] { return worker == nullptr || !worker->IsRunning(); });
}

LRESULT VT_CThreadSwitch::OnThreadSwitchCall(WPARAM, LPARAM record) {
  auto* call = reinterpret_cast<ThreadSwitchCall*>(record);
  if (call == nullptr) return 0;
  if (call->done != nullptr) {
    // Runs under the lock: a waiter whose time runs out meanwhile waits for the
    // call to finish and then sees it done.
    CSingleLock lock(&m_lock, TRUE);
    if (!call->cancelled) {
      if (call->function != nullptr) call->function(call->arg1, call->arg2, call->arg3, call->arg4);
      call->done->store(1);
    }
  } else if (!call->cancelled && call->function != nullptr) {
    call->function(call->arg1, call->arg2, call->arg3, call->arg4);
  }
  delete call;
  return 1;
}
