/*
 * Keeps a thread's started jobs newest first and decides which may nest and which is due for
 * display. Push stamps each job with an id and a show time, which the window thread later uses
 * through FirstDue to choose its job.
 */
#include "progress/progress_stack.h"

#include "platform/base/systime.h"
#include "progress/progress_job.h"
#include "progress/progress_thread.h"

namespace {
constexpr DWORD kShowDelayMs = 1000;
}

CProgressStack::CProgressStack() {
  auto* thread = static_cast<CProgressThread*>(RUNTIME_CLASS(CProgressThread)->CreateObject());
  if (thread == nullptr) return;
  thread->m_pStack = this;
  thread->m_bAutoDelete = FALSE;
  if (!thread->CreateThread()) {
    // Jobs still work; nothing is ever shown.
    delete thread;
    return;
  }
  m_pThread = thread;
}

CProgressStack::~CProgressStack() {
  delete m_pThread;
  m_pThread = nullptr;
}

CProgressJob* CProgressStack::Top() const { return m_jobs.empty() ? nullptr : m_jobs.front(); }

CProgressJob* CProgressStack::FirstDue() const {
  DWORD now = GetTickCount();
  // The signed difference survives tick wrap: show time 0x10 at tick 0xFFFFFFF0 gives 32, so the
  // job is not yet due.
  for (CProgressJob* job : m_jobs)
    if (static_cast<LONG>(job->m_showTime - now) <= 0) return job;
  return nullptr;
}

CProgressJob* CProgressStack::FindById(int id) const {
  for (CProgressJob* job : m_jobs)
    if (job->m_id == id) return job;
  return nullptr;
}

bool CProgressStack::Push(CProgressJob* job) {
  CProgressJob* top = Top();
  // Tested before any cancel bits are copied; a cancellable top job is not plain, so it accepts a
  // plain one.
  if (top != nullptr && top->m_kind == CProgressJob::kPlain && job->m_kind == CProgressJob::kPlain) return false;
  if (top != nullptr) {
    // A job nested in a cancellable one is cancellable the same way.
    for (DWORD bit : {1u, 2u})
      if ((top->m_cancelMode & bit) && !(job->m_cancelMode & bit)) job->SetCancelMode(bit, true);
  }
  // The id is the nesting depth: 0 for the outermost job, 1 inside it, and free for reuse after a
  // pop.
  job->m_id = m_depth++;
  job->m_showTime = GetTickCount() + kShowDelayMs;
  m_jobs.push_front(job);
  return true;
}

bool CProgressStack::Pop() {
  if (!m_jobs.empty()) {
    m_jobs.pop_front();
    --m_depth;
  }
  return m_jobs.empty();
}
