#include "vt_tools/msg_queue.h"

#include "platform/base/systime.h"
#include "platform/com_init/coinit.h"
#include "platform/windows/winuser.h"

#include <mutex>

namespace {

std::atomic<DWORD> g_retryDelay{10};

}  // namespace

struct VT_CMsgQ::DeliveryRun {
  std::mutex lock;
  bool released = false;     // the queue let the thread go
  DWORD consumerThread = 0;  // thread of the window being sent to, 0 when none
};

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
  if (m_thread.HasThread()) return FALSE;
  m_run = std::make_shared<DeliveryRun>();
  return m_thread.Start(&DeliveryThread, TRUE, this, 0, 0, nullptr, THREAD_PRIORITY_NORMAL);
}

bool VT_CMsgQ::ReleaseFromConsumer() {
  std::shared_ptr<DeliveryRun> run = m_run;
  if (run == nullptr || !m_thread.HasThread()) return false;
  {
    std::lock_guard<std::mutex> hold(run->lock);
    // The window's thread outside its handler can wait, handling the send.
    bool inHandler = run->consumerThread == GetCurrentThreadId() && InSendMessage();
    if (!m_thread.IsCurrentThread() && !inHandler) return false;
    run->released = true;
  }
  m_thread.Stop(0);
  // The head is the message in delivery: the thread destroys it when the
  // consumer returns. The rest are destroyed here, as the thread would have.
  m_list.LockedRemoveHead();
  DestroyWaiting();
  return true;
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

void VT_CMsgQ::Stop() {
  if (!ReleaseFromConsumer()) m_thread.Stop(INFINITE);
}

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
  std::shared_ptr<DeliveryRun> run = queue->m_run;
  if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 255;
  bool kept = true;
  while (kept && thread->IsRunning()) {
    if (thread->WaitForWake(INFINITE)) {
      thread->ResetWake();
      kept = queue->Deliver(thread, *run);
    }
  }
  if (kept) queue->DestroyWaiting();
  CoUninitialize();
  return 0;
}

bool VT_CMsgQ::Deliver(VT_CWorkerThread* thread, DeliveryRun& run) {
  if (m_list.LockedGetCount() == 0) return true;
  // Only this thread removes while it runs, so the head stays put between
  // reading it and removing it.
  while (CObject* message = m_list.LockedGetHead()) {
    if (!thread->IsRunning()) return true;
    DWORD_PTR userData = m_dwUserData.load();
    bool accepted;
    if (Callback callback = m_pfnCallback.load()) {
      accepted = callback(userData, message) == 1;
    } else if (HWND target = m_hTarget.load()) {
      {
        std::lock_guard<std::mutex> hold(run.lock);
        run.consumerThread = GetWindowThreadProcessId(target, nullptr);
      }
      accepted = SendMessage(target, VT_WM_MSGQ_DELIVER, static_cast<WPARAM>(userData),
                             reinterpret_cast<LPARAM>(message)) == 1;
    } else {
      accepted = true;  // nobody to deliver to: discard
    }
    {
      std::lock_guard<std::mutex> hold(run.lock);
      run.consumerThread = 0;
      if (run.released) {
        // Let go by the consumer: the message is ours alone, the queue not.
        delete message;
        return false;
      }
    }
    if (accepted) {
      delete m_list.LockedRemoveHead();
    } else {
      Sleep(g_retryDelay.load());
    }
  }
  Sleep(1);
  return true;
}

namespace vt_test {

DWORD SetQueueRetryDelay(DWORD milliseconds) { return g_retryDelay.exchange(milliseconds); }

}  // namespace vt_test
