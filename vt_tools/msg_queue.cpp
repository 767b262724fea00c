#include "vt_tools/msg_queue.h"

#include "platform/base/systime.h"
#include "platform/com_init/coinit.h"
#include "platform/windows/winuser.h"

namespace {

std::atomic<DWORD> g_retryDelay{10};

}  // namespace

VT_CMsgQ::VT_CMsgQ() : m_strName(u"Default Que") {
  m_thread.SetName(u"VT_CMsgQ.SendeDatenInListe");
  StartThread();
}

VT_CMsgQ::~VT_CMsgQ() {
  Stop();
  // Messages put after a stop have nobody left to destroy them.
  DestroyWaiting();
}

BOOL VT_CMsgQ::StartThread() {
  return m_thread.Start(&DeliveryThread, TRUE, this, 0, 0, nullptr, THREAD_PRIORITY_NORMAL);
}

BOOL VT_CMsgQ::Put(CObject* message) {
  // Count and append are separate lock periods: producers that test at the
  // same moment may together pass the capacity by their number.
  if (static_cast<UINT>(m_list.LockedGetCount()) < m_nCapacity.load()) {
    m_list.LockedAddTail(message);
    m_thread.Wake();
    return TRUE;
  }
  delete message;
  return FALSE;
}

void VT_CMsgQ::Configure(LPCWSTR name, DWORD_PTR userData, Callback callback, HWND target, UINT capacity) {
  m_strName = name;
  m_dwUserData = userData;
  m_pfnCallback = callback;
  m_hTarget = target;
  m_nCapacity = capacity;
}

void VT_CMsgQ::Stop() { m_thread.Stop(INFINITE); }

BOOL VT_CMsgQ::EnsureRunning() { return m_thread.HasThread() ? TRUE : StartThread(); }

void VT_CMsgQ::Clear() {
  Stop();
  DestroyWaiting();
  StartThread();
}

void VT_CMsgQ::DestroyWaiting() {
  CSingleLock lock(&m_list.GetLock(), TRUE);
  while (!m_list.IsEmpty()) delete m_list.RemoveHead();
}

DWORD VT_CMsgQ::DeliveryThread(VT_CWorkerThread* thread) {
  auto* queue = static_cast<VT_CMsgQ*>(thread->GetOwner());
  if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 255;
  while (thread->IsRunning()) {
    if (thread->WaitForWake(INFINITE)) {
      thread->ResetWake();
      queue->Deliver(thread);
    }
  }
  queue->DestroyWaiting();
  CoUninitialize();
  return 0;
}

void VT_CMsgQ::Deliver(VT_CWorkerThread* thread) {
  if (m_list.LockedGetCount() == 0) return;
  // Only this thread removes while it runs, so the head stays put between
  // reading it and removing it.
  while (CObject* message = m_list.LockedGetHead()) {
    if (!thread->IsRunning()) return;
    DWORD_PTR userData = m_dwUserData.load();
    bool accepted;
    if (Callback callback = m_pfnCallback.load()) {
      accepted = callback(userData, message) == 1;
    } else if (HWND target = m_hTarget.load()) {
      accepted = SendMessage(target, VT_WM_MSGQ_DELIVER, static_cast<WPARAM>(userData),
                             reinterpret_cast<LPARAM>(message)) == 1;
    } else {
      accepted = true;  // nobody to deliver to: discard
    }
    if (accepted) {
      delete m_list.LockedRemoveHead();
    } else {
      Sleep(g_retryDelay.load());
    }
  }
  Sleep(1);
}

namespace vt_test {

DWORD SetQueueRetryDelay(DWORD milliseconds) { return g_retryDelay.exchange(milliseconds); }

}  // namespace vt_test
