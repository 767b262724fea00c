// CProgressDlg: the "Please wait..." window of one CProgressThread.
//
// A modeless dialog on template 67 without parent, created and destroyed
// only on its user-interface thread, which keeps one object for its whole
// life and creates a window from it for each newly shown job. The window
// copies the job's changed values into its controls every 100 ms, shows one
// or two bars or a busy animation, and for cancellable jobs a Cancel button
// that records a cancel request on the stack. Job fields are read only under
// the stack lock; placement runs under the manager's window-list lock; the
// two are never held together.
#pragma once

#include <atomic>

#include "platform/framework/afxwin.h"

class CProgressJob;
class CProgressStack;

class CProgressDlg : public CDialog {
 public:
  explicit CProgressDlg(CProgressStack* stack);
  ~CProgressDlg() override;

  // The job the next window shows; the thread sets it before creating one.
  void SetJobId(int id) { m_jobId = id; }
  int GetJobId() const { return m_jobId; }

  // For other threads (the manager): the window while it exists, and
  // whether it still hides itself while suspended (its timer runs).
  HWND SharedWindow() const { return m_sharedWnd.load(); }
  bool HidesItself() const { return m_timerRuns.load(); }

  // The Cancel button of a cancellable job, below the former content.
  void ShowCancelButton(const CString& text);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Enter, Escape and the close command never end a progress window.
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnCancelButton();
  DECLARE_MESSAGE_MAP()

 private:
  // Copies every changed value of the shown job into the controls (stack lock held).
  void ApplyChanges(CProgressJob* job);
  void ShowJob(CProgressJob* job);
  void HideLowerPart();
  void DrawBusyAnimation();
  void StopTimer();

  CProgressStack* m_pStack;  // not owned
  int m_jobId = 0;
  CProgressCtrl m_upperBar;
  CProgressCtrl m_lowerBar;
  bool m_indeterminate = true;
  UINT_PTR m_timer = 0;
  int m_animationOffset = 0;
  RECT m_barRect{};  // client coordinates: where the hand-drawn animation goes

  std::atomic<HWND> m_sharedWnd{nullptr};
  std::atomic<bool> m_timerRuns{false};
};

namespace progress_test {
// Forgets the per-process findings (native marquee, screen metrics), so the
// next window looks at the platform again.
void ForgetPlatformFindings();
}  // namespace progress_test
