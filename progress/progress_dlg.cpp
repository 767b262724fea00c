/*
 * Runs one progress window from creation to destruction. OnInitDialog publishes the handle, has
 * the manager place the window, then finds the job by its id and lays the window out through
 * ShowJob. After that a 100 ms timer drives the window: a tick follows the manager's suspended
 * state, draws a busy frame where needed and copies changed job values into the controls. The job
 * is looked up again on each tick, because it can end in between. Pressing Cancel stops the timer.
 */
#include "progress/progress_dlg.h"

#include "progress/progress_job.h"
#include "progress/progress_manager.h"
#include "progress/progress_stack.h"
#include "resources/resource.h"

namespace {

constexpr UINT_PTR kDialogTimer = 1;
constexpr UINT kTickMs = 100;
constexpr int kMarqueeUpdateMs = 50;
constexpr int kCancelGap = 14;  // pixels below the Cancel button

// Whether progress bars animate themselves (platform 5.1 and later); found
// on the first dialog construction.
enum Marquee { kUnknown, kNo, kYes };
std::atomic<int> g_nativeMarquee{kUnknown};

bool NativeMarquee() { return g_nativeMarquee.load() == kYes; }

// A failed version query counts as no. Version 5.0 gives no; 5.1 and 6.0 give yes. Threads that
// get here together store the same answer.
void FindNativeMarquee() {
  if (g_nativeMarquee.load() != kUnknown) return;
  OSVERSIONINFO v{};
  v.dwOSVersionInfoSize = sizeof v;
  bool yes = GetVersionEx(&v) && (v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion >= 1));
  g_nativeMarquee.store(yes ? kYes : kNo);
}

}  // namespace

void ForgetScreenMetrics();  // progress_windows.cpp

void progress_test::ForgetPlatformFindings() {
  g_nativeMarquee.store(kUnknown);
  ForgetScreenMetrics();
}

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_PROGRESS_CANCEL, &CProgressDlg::OnCancelButton)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CProgressStack* stack) : CDialog(IDD_PROGRESS, nullptr), m_pStack(stack) {
  FindNativeMarquee();
}

// Destroys a remaining window while this is still a CProgressDlg, so that OnDestroy runs and
// clears the timer and the shared handle.
CProgressDlg::~CProgressDlg() {
  if (m_hWnd != nullptr) DestroyWindow();
}

void CProgressDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROGRESS_UPPER, m_upperBar);
  DDX_Control(dx, IDC_PROGRESS_LOWER, m_lowerBar);
}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_sharedWnd.store(m_hWnd);
  CProgressManager::Instance().PlaceWindow(this);
  m_timer = 0;
  m_indeterminate = true;
  CProgressJob* job = nullptr;
  // Once taken, held until the function returns, so it also covers ShowJob. PlaceWindow has to
  // come before it, because the two locks must not be nested.
  CSingleLock lock(m_pStack != nullptr ? &m_pStack->m_lock : nullptr);
  if (m_pStack != nullptr) {
    lock.Lock();
    job = m_pStack->FindById(m_jobId);
  }
  if (job == nullptr) {
    // The job ended meanwhile: nothing to show; the next thread tick removes the window.
    MoveWindow(0, 0, 0, 0, TRUE);
    return TRUE;
  }
  ShowJob(job);
  return TRUE;
}

// The order matters: HideLowerPart sets the new bottom edge, ShowCancelButton extends the window
// from there, and the timer is started before both because ShowCancelButton stops it again when a
// cancel request is pending. Empty strings leave the template's text in place.
void CProgressDlg::ShowJob(CProgressJob* job) {
  m_indeterminate = job->IsIndeterminate();
  GetDlgItem(IDC_PROGRESS_CANCEL)->ShowWindow(SW_HIDE);
  if (!job->m_title.IsEmpty()) SetWindowText(job->m_title);
  if (!job->m_upperLabel.IsEmpty()) SetDlgItemText(IDC_PROGRESS_LABEL_UPPER, job->m_upperLabel);
  if (!job->m_lowerLabel.IsEmpty()) SetDlgItemText(IDC_PROGRESS_LABEL_LOWER, job->m_lowerLabel);
  bool hideLower = true;
  if (m_indeterminate) {
    if (NativeMarquee()) {
      m_upperBar.ModifyStyle(0, PBS_MARQUEE);
      m_upperBar.SetMarquee(TRUE, kMarqueeUpdateMs);
    } else {
      m_animationOffset = 0;
      m_upperBar.GetWindowRect(&m_barRect);
      ScreenToClient(&m_barRect);
      m_upperBar.ShowWindow(SW_HIDE);
    }
  } else {
    m_upperBar.SetRange32(job->m_upperLow, job->m_upperHigh);
    m_upperBar.SetStep(job->m_upperStep);
    m_upperBar.SetPos(job->m_upperPos);
    // A lower range of 0 to 0 counts as not set. The choice holds for the life of the window;
    // ApplyChanges does not show the lower part later.
    if (!job->m_lowerLabel.IsEmpty() && (job->m_lowerLow != 0 || job->m_lowerHigh != 0)) {
      hideLower = false;
      m_lowerBar.SetRange32(job->m_lowerLow, job->m_lowerHigh);
      m_lowerBar.SetStep(job->m_lowerStep);
      m_lowerBar.SetPos(job->m_lowerPos);
    }
  }
  m_timer = SetTimer(kDialogTimer, kTickMs, nullptr);
  m_timerRuns.store(m_timer != 0);
  if (m_indeterminate || hideLower) HideLowerPart();
  if (job->m_cancelMode & 3) ShowCancelButton(job->m_cancelText);
}

void CProgressDlg::HideLowerPart() {
  CWnd* label = GetDlgItem(IDC_PROGRESS_LABEL_LOWER);
  label->ShowWindow(SW_HIDE);
  m_lowerBar.ShowWindow(SW_HIDE);
  RECT window, labelRect;
  GetWindowRect(&window);
  // Both rectangles are in screen coordinates: a window top of 100 and a label top of 160 give a
  // height of 60.
  label->GetWindowRect(&labelRect);
  // The window ends just above where the lower label would be.
  MoveWindow(window.left, window.top, window.right - window.left, labelRect.top - window.top, TRUE);
}

void CProgressDlg::ShowCancelButton(const CString& text) {
  RECT client, window, button;
  GetClientRect(&client);
  GetWindowRect(&window);
  CWnd* cancel = GetDlgItem(IDC_PROGRESS_CANCEL);
  cancel->GetWindowRect(&button);
  ScreenToClient(&button);
  int height = button.bottom - button.top;
  MoveWindow(window.left, window.top, window.right - window.left, window.bottom - window.top + height + kCancelGap,
             TRUE);
  // The button's old top becomes its distance from the former client bottom. With a client height
  // of 60 and a button at 4, 14 high, the window grows by 28 and the button covers 64 to 78.
  cancel->MoveWindow(button.left, button.top + client.bottom, button.right - button.left, height, TRUE);
  cancel->SetWindowText(text);
  cancel->ShowWindow(SW_SHOW);
  // A request made before this window existed is shown as if the button were pressed now.
  if (m_pStack != nullptr && m_pStack->IsCancelRequested()) OnCancelButton();
}

void CProgressDlg::OnCancelButton() {
  if (m_pStack != nullptr) m_pStack->SetCancelRequested(true);
  GetDlgItem(IDC_PROGRESS_CANCEL)->EnableWindow(FALSE);
  // From now on the window keeps what it shows.
  StopTimer();
  CString caption;
  if (caption.LoadString(IDS_PROGRESS_CANCELLING)) SetWindowText(caption);
}

void CProgressDlg::StopTimer() {
  if (m_timer == 0) return;
  KillTimer(m_timer);
  m_timer = 0;
  m_timerRuns.store(false);
}

void CProgressDlg::OnTimer(UINT_PTR id) {
  // A tick taken from the queue before the timer was stopped is ignored.
  if (id == kDialogTimer && m_timer != 0) {
    if (CProgressManager::Instance().IsSuspended()) {
      if (IsWindowVisible()) ShowWindow(SW_HIDE);
    } else if (!IsWindowVisible()) {
      // SW_SHOWNA brings the window back without activating it, so the user's current window keeps
      // the focus.
      ShowWindow(SW_SHOWNA);
    }
    if (m_indeterminate && !NativeMarquee()) DrawBusyAnimation();
    if (m_pStack != nullptr) {
      CSingleLock lock(&m_pStack->m_lock, TRUE);
      if (CProgressJob* job = m_pStack->FindById(m_jobId)) ApplyChanges(job);
    }
  }
  Default();
}

// Each flag is cleared as it is read, so a change is copied once. Ranges go before positions
// because a bar limits a position to its current range: going from 0-10 to 0-100 with position 50,
// the reverse order would leave it at 10.
void CProgressDlg::ApplyChanges(CProgressJob* job) {
  auto take = [job](CProgressJob::Change change) {
    bool changed = job->m_changed[change];
    job->m_changed[change] = false;
    return changed;
  };
  if (take(CProgressJob::kTitle)) SetWindowText(job->m_title);
  if (take(CProgressJob::kUpperLabel)) SetDlgItemText(IDC_PROGRESS_LABEL_UPPER, job->m_upperLabel);
  // A busy animation has no ranges or positions; those changes wait.
  if (m_indeterminate) return;
  if (take(CProgressJob::kLowerLabel)) SetDlgItemText(IDC_PROGRESS_LABEL_LOWER, job->m_lowerLabel);
  if (take(CProgressJob::kUpperRange)) m_upperBar.SetRange32(job->m_upperLow, job->m_upperHigh);
  if (take(CProgressJob::kLowerRange)) m_lowerBar.SetRange32(job->m_lowerLow, job->m_lowerHigh);
  if (take(CProgressJob::kUpperPos)) m_upperBar.SetPos(job->m_upperPos);
  if (take(CProgressJob::kLowerPos)) m_lowerBar.SetPos(job->m_lowerPos);
  if (take(CProgressJob::kUpperStep)) m_upperBar.SetStep(job->m_upperStep);
  if (take(CProgressJob::kLowerStep)) m_lowerBar.SetStep(job->m_lowerStep);
}

void CProgressDlg::OnDestroy() {
  StopTimer();
  m_sharedWnd.store(nullptr);
  CDialog::OnDestroy();
}
