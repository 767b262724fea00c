#include "vt_tools/worker_thread.h"

#include <algorithm>

#include "platform/base/systime.h"
#include "platform/windows/winuser.h"

namespace {

// Waits for `thread` to end while handling messages sent to this thread's
// windows: the thread may be inside a send to one of them.
void WaitHandlingSentMessages(HANDLE thread, DWORD timeout) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    DWORD slice = 5;
    if (timeout != INFINITE) {
      DWORD spent = GetTickCount() - start;
      if (spent >= timeout) return;
      slice = std::min<DWORD>(slice, timeout - spent);
    }
    DWORD r = WaitForSingleObject(thread, slice);
    if (r != WAIT_TIMEOUT) return;  // ended, or the wait failed (ignored)
  }
}

}  // namespace

VT_CWorkerThread::VT_CWorkerThread(LPCWSTR name) : m_strName(name) {}

VT_CWorkerThread::~VT_CWorkerThread() { Stop(INFINITE); }

DWORD VT_CWorkerThread::Entry(LPVOID self) {
  auto* wrapper = static_cast<VT_CWorkerThread*>(self);
  return wrapper->m_pfnProc(wrapper);
}

BOOL VT_CWorkerThread::Start(VT_WORKERPROC proc, BOOL useWakeEvent, void* owner, DWORD flags, UINT stackSize,
                             LPSECURITY_ATTRIBUTES security, int priority) {
  if (m_bRunning.load() || proc == nullptr) return FALSE;
  m_pOwner = owner;
  m_pfnProc = proc;
  m_bUseWakeEvent = useWakeEvent;
  if (useWakeEvent) ResetWake();
  m_bRunning = TRUE;
  DWORD id = 0;
  HANDLE thread = CreateThread(security, stackSize, &Entry, this, CREATE_SUSPENDED, &id);
  if (thread == nullptr) {
    m_bRunning = FALSE;
    return FALSE;
  }
  m_hThread = thread;
  m_nThreadId = id;
  ::SetThreadPriority(thread, priority);
  if ((flags & CREATE_SUSPENDED) == 0) ::ResumeThread(thread);
  return m_bRunning.load();
}

void VT_CWorkerThread::Stop(DWORD timeout) {
  if (!m_bRunning.exchange(FALSE)) return;
  if (m_hThread != nullptr) {
    if (m_bUseWakeEvent) Wake();
    // A thread left suspended would never see the stop.
    ::ResumeThread(m_hThread);
    // The thread cannot wait for its own end: stopped from inside, it ends
    // once it is back in its loop.
    if (!IsCurrentThread()) WaitHandlingSentMessages(m_hThread, timeout);
    CloseHandle(m_hThread);
  }
  m_hThread = nullptr;
  m_nThreadId = 0;
  m_pOwner = nullptr;
}

DWORD VT_CWorkerThread::Suspend() {
  // The platform suspends threads only at their creation: a started one cannot
  // be stopped from outside, which the failure result (as the platform's) says.
  return m_hThread != nullptr ? 0xFFFFFFFFu : 0;
}

DWORD VT_CWorkerThread::Resume() { return m_hThread != nullptr ? ::ResumeThread(m_hThread) : 0; }

int VT_CWorkerThread::GetPriority() { return m_hThread != nullptr ? ::GetThreadPriority(m_hThread) : 0; }

BOOL VT_CWorkerThread::SetPriority(int priority) {
  return m_hThread != nullptr ? ::SetThreadPriority(m_hThread, priority) : FALSE;
}
