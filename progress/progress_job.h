// CProgressJob: one progress operation of a working thread.
//
// Constructed on the working thread's own stack and used on that thread only.
// Its values are stored under the lock of the thread's CProgressStack; the
// thread's CProgressThread reads them at its 100 ms ticks and shows the newest
// job that has existed for a second. Jobs of one thread nest like scopes:
// stop them in reverse order of starting (scoped objects do this).
//
// Once a thread's outermost job has stopped on a thread other than the
// application's main thread, that thread's stack is gone: its remaining jobs
// may then only be destroyed.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/wintypes.h"

class CProgressStack;
class CProgressDlg;

// A bar's range as the range setters take and return it.
struct ProgressRange {
  int low;
  int high;
};

class CProgressJob {
 public:
  // An id of 0 selects the default text.
  CProgressJob(bool start, UINT titleId, UINT upperLabelId, int upperLow, int upperHigh, UINT lowerLabelId,
               int lowerLow, int lowerHigh);
  // A null text selects the default text.
  CProgressJob(bool start, LPCTSTR title, LPCTSTR upperLabel, int upperLow, int upperHigh, LPCTSTR lowerLabel,
               int lowerLow, int lowerHigh);
  // All texts default, both ranges 0..0 (a busy animation, no lower bar).
  explicit CProgressJob(bool start = false);
  virtual ~CProgressJob();
  CProgressJob(const CProgressJob&) = delete;
  CProgressJob& operator=(const CProgressJob&) = delete;

  void Start();
  // Pops the top job of the stack when this job is started.
  void Stop();

  // Every setter stores an absolute value, marks it for the window and
  // returns the previous value.
  int SetPos(int pos);
  int SetStep(int step);
  CString SetTitle(LPCTSTR title);  // null: the default text
  CString SetUpperLabel(LPCTSTR label);
  CString SetLowerLabel(LPCTSTR label);
  ProgressRange SetRange(int low, int high);  // 0..0: busy animation (chosen when a window opens)
  ProgressRange SetLowerRange(int low, int high);
  int SetLowerPos(int pos);
  int SetLowerStep(int step);

  bool IsIndeterminate();
  // Bit 1: cancellable; bit 2: cancellable, and a cancel request is forgotten
  // when a nested job ends and this one is on top again. Returns the old bits.
  DWORD SetCancelMode(DWORD bits, bool on);
  // The user pressed Cancel in this thread's progress window.
  bool IsCancelRequested();

 private:
  friend class CProgressStack;
  friend class CProgressDlg;
  friend class CProgressThread;

  enum Kind : BYTE { kDeterminateOrCancellable = 1, kCustomText = 2, kPlain = 3 };
  enum Change { kTitle, kUpperLabel, kLowerLabel, kUpperRange, kLowerRange, kUpperPos, kLowerPos, kUpperStep,
                kLowerStep, kChangeCount };

  void Init(bool start, LPCTSTR title, LPCTSTR upperLabel, int upperLow, int upperHigh, LPCTSTR lowerLabel,
            int lowerLow, int lowerHigh);
  CString StoreText(CString CProgressJob::*field, UINT defaultId, LPCTSTR text, Change change);
  int StoreInt(int CProgressJob::*field, int value, Change change);
  ProgressRange StoreRange(int CProgressJob::*low, int CProgressJob::*high, int lo, int hi, Change change);

  CProgressStack* m_pStack;
  CString m_title;
  CString m_upperLabel;
  CString m_lowerLabel;
  CString m_cancelText;
  int m_upperLow, m_upperHigh;
  int m_lowerLow, m_lowerHigh;
  int m_upperPos, m_lowerPos;
  int m_upperStep, m_lowerStep;
  BYTE m_kind;
  bool m_changed[kChangeCount];
  int m_id;
  DWORD m_showTime;
  DWORD m_cancelMode;
  bool m_started;
};

namespace progress_test {
// Every CProgressJob::SetPos in the process appends its position to *log while set (null: off).
void SetPositionLog(std::vector<int>* log);
}  // namespace progress_test
