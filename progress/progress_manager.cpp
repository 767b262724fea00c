/*
 * Ties each working thread to its progress stack and keeps the process-wide busy flag and
 * suspension count. A stack appears with a thread's first job and goes when its last started job
 * stops, except on the main thread, which reuses its own. The two scope classes at the end change
 * the suspension count and undo that change when they are destroyed.
 */
#include "progress/progress_manager.h"

#include "platform/base/systime.h"
#include "platform/framework/afxwin.h"
#include "progress/progress_job.h"
#include "progress/progress_stack.h"

namespace {
constexpr DWORD kHidePollMs = 10;
}

CProgressManager& CProgressManager::Instance() {
  static CProgressManager manager;
  return manager;
}

CProgressManager::~CProgressManager() {
  {
    CSingleLock lock(&m_mapLock, TRUE);
    SetBusy(false);
    for (auto& [thread, stack] : m_stacks) delete stack;
    m_stacks.clear();
  }
  // Comes after the stacks are deleted, because each ending window thread still takes its dialog
  // out of this list.
  CSingleLock lock(&m_windowLock, TRUE);
  m_windows.clear();
}

bool CProgressManager::IsMainThread() {
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->m_nThreadID == GetCurrentThreadId();
}

CProgressStack* CProgressManager::GetStack() {
  CSingleLock lock(&m_mapLock, TRUE);
  // The reference is the map slot itself: a new key starts as null and is filled in place.
  CProgressStack*& stack = m_stacks[GetCurrentThreadId()];
  if (stack == nullptr) stack = new CProgressStack;
  return stack;
}

void CProgressManager::ReleaseStack() {
  CSingleLock lock(&m_mapLock, TRUE);
  auto it = m_stacks.find(GetCurrentThreadId());
  if (it == m_stacks.end()) return;
  if (IsMainThread()) {
    // The kept stack would otherwise hand an old cancel request to the next job.
    it->second->SetCancelRequested(false);
    SetBusy(false);
    return;
  }
  // Awaits the user-interface thread, which never takes the map lock.
  delete it->second;
  // Thread ids are reused, so a later thread with this id must not find the deleted stack.
  m_stacks.erase(it);
}

void CProgressManager::SetBusy(bool on) {
  // Only a real change reaches the counted wait cursor: two SetBusy(true) calls add 1 once, and
  // one SetBusy(false) takes it back.
  if (m_busy.exchange(on) == on) return;
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(on ? 1 : -1);
}

bool CProgressManager::IsSuspended() const {
  return InterlockedExchangeAdd(const_cast<LONG volatile*>(&m_suspended), 0) > 0;
}

void CProgressManager::Suspend() {
  // Raised before waiting, since the window threads read this count at their ticks.
  InterlockedIncrement(&m_suspended);
  // Each window hides itself at its next 100 ms tick.
  while (!AllWindowsHidden() && AnyWindowStillToHide()) Sleep(kHidePollMs);
  SetBusy(false);
}

void CProgressManager::Resume() {
  // After two Suspend calls the first Resume leaves 1 and returns; the second reaches 0 and
  // restores the display.
  if (InterlockedDecrement(&m_suspended) > 0) return;
  {
    CSingleLock lock(&m_mapLock, TRUE);
    CWinApp* app = AfxGetApp();
    auto it = app != nullptr ? m_stacks.find(app->m_nThreadID) : m_stacks.end();
    if (it != m_stacks.end()) {
      CSingleLock stackLock(&it->second->m_lock, TRUE);
      if (it->second->Top() != nullptr) SetBusy(true);
    }
  }
  BringWindowsToFront();
}

CProgressSuspend::CProgressSuspend(bool suspendNow) {
  if (suspendNow) Suspend();
}

CProgressSuspend::~CProgressSuspend() { Resume(); }

void CProgressSuspend::Suspend() {
  // Each object holds at most one count, so its destructor cannot release another's.
  if (m_suspended) return;
  m_suspended = true;
  CProgressManager::Instance().Suspend();
}

void CProgressSuspend::Resume() {
  if (!m_suspended) return;
  m_suspended = false;
  CProgressManager::Instance().Resume();
}

CProgressResumeAll::CProgressResumeAll() {
  CProgressManager& manager = CProgressManager::Instance();
  m_savedBusy = manager.IsBusy();
  // The swap reads and clears in one step: a count of 2 becomes 0 here and 2 again in the
  // destructor.
  m_savedCount = InterlockedExchange(&manager.m_suspended, 0);
}

CProgressResumeAll::~CProgressResumeAll() {
  CProgressManager& manager = CProgressManager::Instance();
  InterlockedExchange(&manager.m_suspended, m_savedCount);
  manager.SetBusy(m_savedBusy);
}
