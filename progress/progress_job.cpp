/*
 * Keeps one progress operation as plain values that the working thread writes and a window thread
 * reads, so no code here touches a window. The constructors all end in Init, which ties the job to
 * the calling thread's stack before any setter can lock through it. Start pushes the job there,
 * and Stop pops whatever is on top, so starts and stops must nest. Setters swap a value and raise
 * its change flag in one locked step. Texts, upper range and cancel bits also settle m_kind, which
 * decides whether the stack accepts one job inside another.
 */
#include "progress/progress_job.h"

#include <atomic>
#include <mutex>

#include "progress/progress_manager.h"
#include "progress/progress_stack.h"
#include "resources/resource.h"

namespace {

// A test's record of positions; without one, SetPos takes no lock for it.
std::mutex g_logMutex;
std::atomic<std::vector<int>*> g_positionLog{nullptr};

// The first load is only a shortcut. The second one, under the mutex, decides, so once
// SetPositionLog(nullptr) has returned nothing more is appended and the old vector may be
// destroyed.
void LogPosition(int pos) {
  if (g_positionLog.load(std::memory_order_relaxed) == nullptr) return;
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (std::vector<int>* log = g_positionLog.load()) log->push_back(pos);
}

// Id 0 yields an empty string, which Init treats like a null text and replaces with the default.
CString TextOfId(UINT id) {
  CString text;
  if (id != 0) text.LoadString(id);
  return text;
}

}  // namespace

void progress_test::SetPositionLog(std::vector<int>* log) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_positionLog = log;
}

CProgressJob::CProgressJob(bool start, UINT titleId, UINT upperLabelId, int upperLow, int upperHigh,
                           UINT lowerLabelId, int lowerLow, int lowerHigh) {
  CString title = TextOfId(titleId), upper = TextOfId(upperLabelId), lower = TextOfId(lowerLabelId);
  Init(start, title, upper, upperLow, upperHigh, lower, lowerLow, lowerHigh);
}

CProgressJob::CProgressJob(bool start, LPCTSTR title, LPCTSTR upperLabel, int upperLow, int upperHigh,
                           LPCTSTR lowerLabel, int lowerLow, int lowerHigh) {
  Init(start, title, upperLabel, upperLow, upperHigh, lowerLabel, lowerLow, lowerHigh);
}

CProgressJob::CProgressJob(bool start) { Init(start, nullptr, nullptr, 0, 0, nullptr, 0, 0); }

void CProgressJob::Init(bool start, LPCTSTR title, LPCTSTR upperLabel, int upperLow, int upperHigh,
                        LPCTSTR lowerLabel, int lowerLow, int lowerHigh) {
  // Even a job that is not started creates the thread's stack here if there is none yet.
  m_pStack = CProgressManager::Instance().GetStack();
  m_kind = kPlain;
  struct {
    CString CProgressJob::*field;
    LPCTSTR text;
    UINT defaultId;
  } texts[] = {{&CProgressJob::m_title, title, IDS_PROGRESS_TITLE},
               {&CProgressJob::m_upperLabel, upperLabel, IDS_PROGRESS_UPPER},
               {&CProgressJob::m_lowerLabel, lowerLabel, IDS_PROGRESS_LOWER}};
  for (const auto& t : texts) {
    if (t.text != nullptr && t.text[0] != 0) {
      this->*t.field = t.text;
      m_kind = kCustomText;
    } else {
      (this->*t.field).LoadString(t.defaultId);
    }
  }
  m_cancelText.LoadString(IDS_PROGRESS_CANCEL);
  m_cancelMode = 0;
  m_upperLow = upperLow;
  m_upperHigh = upperHigh;
  m_lowerLow = lowerLow;
  m_lowerHigh = lowerHigh;
  // Follows the text loop because a range outranks custom text: range 0..100 with a custom title
  // ends as kDeterminateOrCancellable, not kCustomText. The lower range has no influence.
  if (upperLow != 0 || upperHigh != 0) m_kind = kDeterminateOrCancellable;
  m_upperPos = m_lowerPos = 0;
  m_upperStep = m_lowerStep = 10;
  m_started = false;
  for (bool& changed : m_changed) changed = false;
  // Placeholders; Push sets the real id and show time.
  m_id = 0;
  m_showTime = 0;
  // Must stay last: once pushed, the job can be read by the window thread, and the fields above
  // are written without the lock.
  if (start) Start();
}

CProgressJob::~CProgressJob() {
  // A job that was never started, or that the stack refused, must not pop another job. Its stack
  // may also be gone already, and this test avoids touching it.
  if (m_started) Stop();
}

void CProgressJob::Start() {
  if (m_started) return;  // pushing one job twice would leave it in the stack after its end
  {
    CSingleLock lock(&m_pStack->m_lock, TRUE);
    // Refused when this job and the top one are both plain. m_started then stays false, so the
    // matching Stop does nothing and the outer job remains on top.
    if (!m_pStack->Push(this)) return;
  }
  m_started = true;
  CProgressManager& manager = CProgressManager::Instance();
  if (manager.IsMainThread() && !manager.IsSuspended()) manager.SetBusy(true);
}

void CProgressJob::Stop() {
  if (!m_started) return;
  bool empty;
  {
    CSingleLock lock(&m_pStack->m_lock, TRUE);
    empty = m_pStack->Pop();
    if (!empty) {
      CProgressJob* top = m_pStack->Top();
      // The cancel flag belongs to the stack, not to a job. With bit 2 set on the outer job, a
      // cancel made during the nested one ends with it; with bit 1 alone the outer job still sees
      // the request.
      if (top->m_started && (top->m_cancelMode & 2)) m_pStack->SetCancelRequested(false);
    }
  }
  m_started = false;
  // Without the stack lock: releasing the stack may await its thread.
  if (empty) CProgressManager::Instance().ReleaseStack();
}

// The new text is built before locking, so loading a resource does not hold up the window thread.
CString CProgressJob::StoreText(CString CProgressJob::*field, UINT defaultId, LPCTSTR text, Change change) {
  CString value;
  if (text != nullptr && text[0] != 0) value = text;
  else value.LoadString(defaultId);
  CSingleLock lock(&m_pStack->m_lock, TRUE);
  CString old = this->*field;
  this->*field = value;
  m_changed[change] = true;
  // Promotes only a plain job, so a stronger kind is not overwritten. Going back to the default
  // text later does not make the job plain again.
  if (text != nullptr && text[0] != 0 && m_kind == kPlain) m_kind = kCustomText;
  return old;
}

// The value is not checked against the range, and the change flag is raised even when the value
// stays the same.
int CProgressJob::StoreInt(int CProgressJob::*field, int value, Change change) {
  CSingleLock lock(&m_pStack->m_lock, TRUE);
  int old = this->*field;
  this->*field = value;
  m_changed[change] = true;
  return old;
}

ProgressRange CProgressJob::StoreRange(int CProgressJob::*low, int CProgressJob::*high, int lo, int hi,
                                       Change change) {
  // Both ends change under one lock, so a reader holding it cannot see a new low with an old high.
  CSingleLock lock(&m_pStack->m_lock, TRUE);
  ProgressRange old{this->*low, this->*high};
  this->*low = lo;
  this->*high = hi;
  m_changed[change] = true;
  if (change == kUpperRange && (lo != 0 || hi != 0)) m_kind = kDeterminateOrCancellable;
  return old;
}

int CProgressJob::SetPos(int pos) {
  LogPosition(pos);
  return StoreInt(&CProgressJob::m_upperPos, pos, kUpperPos);
}

int CProgressJob::SetStep(int step) { return StoreInt(&CProgressJob::m_upperStep, step, kUpperStep); }
int CProgressJob::SetLowerPos(int pos) { return StoreInt(&CProgressJob::m_lowerPos, pos, kLowerPos); }
int CProgressJob::SetLowerStep(int step) { return StoreInt(&CProgressJob::m_lowerStep, step, kLowerStep); }

CString CProgressJob::SetTitle(LPCTSTR title) {
  return StoreText(&CProgressJob::m_title, IDS_PROGRESS_TITLE, title, kTitle);
}
CString CProgressJob::SetUpperLabel(LPCTSTR label) {
  return StoreText(&CProgressJob::m_upperLabel, IDS_PROGRESS_UPPER, label, kUpperLabel);
}
CString CProgressJob::SetLowerLabel(LPCTSTR label) {
  return StoreText(&CProgressJob::m_lowerLabel, IDS_PROGRESS_LOWER, label, kLowerLabel);
}

ProgressRange CProgressJob::SetRange(int low, int high) {
  return StoreRange(&CProgressJob::m_upperLow, &CProgressJob::m_upperHigh, low, high, kUpperRange);
}
ProgressRange CProgressJob::SetLowerRange(int low, int high) {
  return StoreRange(&CProgressJob::m_lowerLow, &CProgressJob::m_lowerHigh, low, high, kLowerRange);
}

bool CProgressJob::IsIndeterminate() {
  CSingleLock lock(&m_pStack->m_lock, TRUE);
  // Only 0..0 counts as indeterminate; an upper range of 5..5 does not.
  return m_upperLow == 0 && m_upperHigh == 0;
}

DWORD CProgressJob::SetCancelMode(DWORD bits, bool on) {
  // The window reads the bits under the stack lock; the push calls this
  // while already holding it (the lock is re-entrant).
  CSingleLock lock(&m_pStack->m_lock, TRUE);
  DWORD old = m_cancelMode;
  // From mode 1, adding bit 2 gives 3, and removing bit 1 then gives 2. Clearing the last bit
  // leaves m_kind as it is.
  m_cancelMode = on ? (m_cancelMode | bits) : (m_cancelMode & ~bits);
  if (m_cancelMode & 3) m_kind = kDeterminateOrCancellable;
  return old;
}

// Reads an atomic without the lock, so a working loop can poll it cheaply. Nested and outer jobs
// share the answer.
bool CProgressJob::IsCancelRequested() { return m_pStack->IsCancelRequested(); }
