#include "vt_tools/thread_switch.h"

#include <unordered_set>

#include "platform/base/systime.h"
#include "vt_tools/worker_thread.h"

IMPLEMENT_DYNAMIC(VT_CThreadSwitch, CWnd)

BEGIN_MESSAGE_MAP(VT_CThreadSwitch, CWnd)
  ON_MESSAGE(VT_WM_THREADSWITCH_CALL, &VT_CThreadSwitch::OnThreadSwitchCall)
END_MESSAGE_MAP()

namespace {

// What a waiter's done flag may say besides 0 (not yet).
constexpr LONG kCallDone = 1;
constexpr LONG kWindowGone = 2;

std::atomic<LONG> g_liveCalls{0};

ThreadSwitchCall* NewCall(VT_THREADSWITCHPROC function, DWORD arg1, DWORD arg2, DWORD arg3, DWORD arg4,
                          std::atomic<LONG>* done) {
  auto* call = new ThreadSwitchCall{arg1, arg2, arg3, arg4, function, done, FALSE};
  ++g_liveCalls;
  return call;
}

void FreeCall(ThreadSwitchCall* call) {
  delete call;
  --g_liveCalls;
}

}  // namespace

struct VT_CThreadSwitch::Calls {
  // Serialises the choice between running and cancelling a waited call, and
  // guards `queued`.
  CCriticalSection lock;
  std::unordered_set<ThreadSwitchCall*> queued;
};

VT_CThreadSwitch::VT_CThreadSwitch() : m_calls(std::make_shared<Calls>()) {}

VT_CThreadSwitch::~VT_CThreadSwitch() {
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
  // From another thread the window cannot be destroyed; its calls go all the same.
  CancelQueued();
}

void VT_CThreadSwitch::PostNcDestroy() {
  CancelQueued();
  CWnd::PostNcDestroy();
}

void VT_CThreadSwitch::CancelQueued() {
  CSingleLock lock(&m_calls->lock, TRUE);
  for (ThreadSwitchCall* call : m_calls->queued) {
    // A waiter that gave up has gone: its flag is no longer there.
    if (call->done != nullptr && !call->cancelled) call->done->store(kWindowGone);
    FreeCall(call);
  }
  m_calls->queued.clear();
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
  HWND window = m_hWnd;
  if (window == nullptr) return 0;
  std::shared_ptr<Calls> calls = m_calls;
  std::atomic<LONG> done{0};
  ThreadSwitchCall* call = NewCall(function, arg1, arg2, arg3, arg4, wait ? &done : nullptr);
  {
    CSingleLock lock(&calls->lock, TRUE);
    calls->queued.insert(call);
  }
  BOOL posted = ::PostMessage(window, VT_WM_THREADSWITCH_CALL, 0, reinterpret_cast<LPARAM>(call));
  if (!posted) {
    CSingleLock lock(&calls->lock, TRUE);
    // Unless the window's end freed it meanwhile.
    if (calls->queued.erase(call) != 0) FreeCall(call);
    return 0;
  }
  if (!wait) return static_cast<DWORD>(posted);
  for (;;) {
    LONG state = done.load();
    if (state != 0) return state == kCallDone ? 1 : 0;
    bool windowGone = !::IsWindow(window);
    if (windowGone || giveUp()) {
      CSingleLock lock(&calls->lock, TRUE);
      state = done.load();
      if (state != 0) return state == kCallDone ? 1 : 0;
      // A window that is gone hands nothing to OnThreadSwitchCall any more.
      if (windowGone && calls->queued.erase(call) != 0) FreeCall(call);
      else call->cancelled = TRUE;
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
  std::shared_ptr<Calls> calls = m_calls;
  CSingleLock lock(&calls->lock, TRUE);
  // Only a record posted here and still queued is ours to run and free.
  if (calls->queued.erase(call) == 0) return 0;
  if (call->done != nullptr) {
    // Runs under the lock: a waiter whose time runs out meanwhile waits for the
    // call to finish and then sees it done.
    if (!call->cancelled) {
      if (call->function != nullptr) call->function(call->arg1, call->arg2, call->arg3, call->arg4);
      call->done->store(kCallDone);
    }
    lock.Unlock();
  } else {
    lock.Unlock();
    if (!call->cancelled && call->function != nullptr) call->function(call->arg1, call->arg2, call->arg3, call->arg4);
  }
  FreeCall(call);
  return 1;
}

namespace vt_test {

LONG LiveThreadSwitchCalls() { return g_liveCalls.load(); }

}  // namespace vt_test
