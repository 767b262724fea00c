#include "progress/progress_thread.h"

#include <new>
#include <unordered_map>

#include "progress/progress_dlg.h"
#include "progress/progress_job.h"
#include "progress/progress_manager.h"
#include "progress/progress_stack.h"
#include "resources/resource.h"

IMPLEMENT_DYNCREATE(CProgressThread, CWinThread)

BEGIN_MESSAGE_MAP(CProgressThread, CWinThread)
END_MESSAGE_MAP()

namespace {

constexpr UINT kTickMs = 100;

// Timer id -> thread, for the timer procedure. Every progress thread adds and
// removes its own entry. Never destroyed: threads may still remove entries
// while static objects are destroyed at exit.
class TimerMap {
 public:
  void Add(UINT_PTR id, CProgressThread* thread) {
    CSingleLock lock(&m_lock, TRUE);
    m_threads[id] = thread;
  }
  void Remove(UINT_PTR id) {
    CSingleLock lock(&m_lock, TRUE);
    m_threads.erase(id);
  }
  CProgressThread* Find(UINT_PTR id) {
    CSingleLock lock(&m_lock, TRUE);
    auto it = m_threads.find(id);
    return it != m_threads.end() ? it->second : nullptr;
  }

 private:
  CCriticalSection m_lock;
  std::unordered_map<UINT_PTR, CProgressThread*> m_threads;
};

TimerMap& Timers() {
  static TimerMap* map = new TimerMap;
  return *map;
}

}  // namespace

CProgressThread::~CProgressThread() {
  if (m_hThread != nullptr) {
    // The post fails until the thread has its message queue; it gets one
    // first thing, so retry until then (or until it has ended anyway).
    while (!::PostThreadMessage(m_nThreadID, WM_QUIT, 0, 0))
      if (WaitForSingleObject(m_hThread, 1) == WAIT_OBJECT_0) break;
    WaitForSingleObject(m_hThread, INFINITE);
  }
  ReleaseDialog();
}

BOOL CProgressThread::InitInstance() {
  MSG peek;
  ::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE);  // creates this thread's queue
  m_pMainWnd = nullptr;
  m_pDialog = new (std::nothrow) CProgressDlg(m_pStack);
  if (m_pDialog != nullptr) CProgressManager::Instance().RegisterWindow(m_pDialog);
  m_timer = ::SetTimer(nullptr, 0, kTickMs, &CProgressThread::TimerProc);
  if (m_timer != 0) Timers().Add(m_timer, this);
  return TRUE;
}

int CProgressThread::Run() {
  MSG msg;
  while (::GetMessage(&msg, nullptr, 0, 0)) {
    if (msg.message == WM_KICKIDLE) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  m_msgCur = msg;
  return ExitInstance();
}

int CProgressThread::ExitInstance() {
  ReleaseDialog();
  return CWinThread::ExitInstance();
}

void CProgressThread::ReleaseDialog() {
  if (m_timer != 0) {
    Timers().Remove(m_timer);
    ::KillTimer(nullptr, m_timer);
    m_timer = 0;
  }
  if (m_pDialog != nullptr) {
    if (m_pDialog->m_hWnd != nullptr) m_pDialog->DestroyWindow();
    CProgressManager::Instance().UnregisterWindow(m_pDialog);
    delete m_pDialog;
    m_pDialog = nullptr;
  }
}

void CProgressThread::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  CProgressThread* thread = Timers().Find(id);
  if (thread == nullptr) return;
  if (!CProgressManager::Instance().IsSuspended()) thread->OnThreadTick();
  {
    std::lock_guard<std::mutex> lock(thread->m_tickMutex);
    ++thread->m_ticks;
  }
  thread->m_tickDone.notify_all();
}

bool CProgressThread::WaitForTicks(unsigned count, DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(m_tickMutex);
  unsigned target = m_ticks + count;
  return m_tickDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_ticks >= target; });
}

void CProgressThread::OnThreadTick() {
  // Without a dialog object nothing is ever shown.
  if (m_pDialog == nullptr) return;
  CSingleLock lock(&m_pStack->m_lock, TRUE);
  CProgressJob* due = m_pStack->FirstDue();
  if (due != nullptr && due->m_id == m_shownId) return;
  if (m_pDialog->m_hWnd != nullptr) m_pDialog->DestroyWindow();
  m_shownId = due != nullptr ? due->m_id : -1;
  m_pDialog->SetJobId(m_shownId);
  if (due == nullptr || m_pDialog->m_hWnd != nullptr) return;
  // The window's initialisation takes the stack lock itself, and creation
  // must not hold up the working thread.
  lock.Unlock();
  m_pMainWnd = nullptr;
  if (!m_pDialog->Create(IDD_PROGRESS, nullptr)) return;
  // Raised above the other windows without staying above them or taking the focus.
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  m_pDialog->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, flags);
  m_pDialog->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, flags);
}
