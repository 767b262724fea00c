/*
 * Runs framework threads and the message loop inside each. AfxBeginThread builds the object from
 * its run-time class and starts it suspended; ThreadEntry then puts it in a thread-local slot and
 * calls InitInstance and Run. Run alternates an idle check with PumpMessage, which offers each
 * message to PreTranslateMessage before dispatching it. AfxGetThread reads the slot and falls back
 * to the application object on threads that have none.
 */
#include "platform/framework/afxwin.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

namespace {
thread_local CWinThread* t_thread = nullptr;
}

void AfxSetCurrentThreadObject(CWinThread* thread) { t_thread = thread; }

CWinThread* AfxGetThread() { return t_thread != nullptr ? t_thread : AfxGetApp(); }

CWinThread::~CWinThread() {
  if (m_hThread != nullptr) CloseHandle(m_hThread);
}

DWORD CWinThread::ThreadEntry(LPVOID p) {
  auto* self = static_cast<CWinThread*>(p);
  t_thread = self;
  // Run ends by calling ExitInstance itself, so it is called here only when InitInstance fails and
  // the loop is skipped.
  int code = self->InitInstance() ? self->Run() : self->ExitInstance();
  t_thread = nullptr;
  // The exit code is already in a local, because self may no longer exist after this call.
  if (self->m_bAutoDelete) self->Delete();
  return static_cast<DWORD>(code);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
  m_hThread = ::CreateThread(security, stackSize, &ThreadEntry, this, flags, &m_nThreadID);
  return m_hThread != nullptr;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
BOOL CWinThread::PostThreadMessage(UINT m, WPARAM w, LPARAM l) { return ::PostThreadMessage(m_nThreadID, m, w, l); }

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
  for (;;) {
    MSG peek;
    // Idle work once whenever the queue runs dry.
    if (!PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) OnIdle(0);
    // OnIdle's result is not consulted: after one idle call, PumpMessage blocks in GetMessage
    // until something arrives.
    if (!PumpMessage()) return ExitInstance();
  }
}

BOOL CWinThread::PumpMessage() {
  // GetMessage returns 0 for WM_QUIT, and that message's wParam stays in m_msgCur for ExitInstance
  // to return.
  if (!GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  // Thread messages go to the thread's own message map.
  if (msg->hwnd == nullptr) {
    if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(msg->message, 0, 0)) {
      LRESULT r = 0;
      e->pfn(this, msg->wParam, msg->lParam, &r);
      return TRUE;
    }
    return FALSE;
  }
  // Then each framework window from the target up to its top-level window.
  for (HWND h = msg->hwnd; h != nullptr; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr) {
    if (CWnd* wnd = CWnd::FromHandlePermanent(h))
      if (wnd->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

BOOL CWinThread::OnIdle(LONG) { return FALSE; }
BOOL CWinThread::IsIdleMessage(MSG* msg) { return msg->message != WM_TIMER && msg->message != WM_PAINT; }
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }
void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security) {
  if (threadClass == nullptr || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  auto* thread = static_cast<CWinThread*>(threadClass->CreateObject());
  if (thread == nullptr) return nullptr;
  // Starting suspended lets the priority be set before any thread code runs, and keeps an
  // auto-deleting object alive until then. With m_bAutoDelete set, the returned pointer is good
  // only until the thread ends.
  if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(flags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}
