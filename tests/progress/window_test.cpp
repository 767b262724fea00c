// Progress windows as a person meets them: values arriving, the Cancel
// button, keys that do nothing, suspension, placement of several windows.
#include "platform/windows/display_link.h"
#include "tests/progress/progress_fixture.h"

namespace {

using WindowTest = ProgressTest;

HWND Control(HWND window, int id) { return GetDlgItem(window, id); }

// Asks the bar control itself with PBM_GETPOS, so a test sees what has reached the window and not
// merely what was set on the job.
int BarPos(HWND window, int id) {
  return static_cast<int>(SendMessage(Control(window, id), PBM_GETPOS, 0, 0));
}

// Shows `job` (started on this thread) and returns its window.
HWND ShowNow() {
  // The jobs are made due first, so that the ticks waited for next can bring the window up. The
  // result can still be null, which is why the tests assert it before using it.
  MakeJobsDue();
  WaitTicks(2);
  return ShownWindow();
}

// A job of another working thread, shown in that thread's own window.
class OtherThreadsWindow {
 public:
  // The job is created and its window looked up inside worker_.Run, since both belong to the
  // worker's thread, while MakeJobsDue is called from the test's thread in between. If no window
  // came up, hwnd stays null and the test has to check it.
  OtherThreadsWindow() {
    worker_.Run([&] { job_ = new CProgressJob(true, u"Second", nullptr, 0, 100, nullptr, 0, 0); });
    MakeJobsDue();
    worker_.Run([&] {
      WaitTicks(2);
      hwnd = ShownWindow();
    });
  }
  // The job is deleted on the thread that created it. This body runs before the members are
  // destroyed, so worker_ is still there to do it.
  ~OtherThreadsWindow() {
    worker_.Run([&] { delete job_; });
  }
  HWND hwnd = nullptr;

 private:
  Worker worker_;
  CProgressJob* job_ = nullptr;
};

TEST_F(WindowTest, ValuesSetOnTheWorkingThreadReachTheWindowAtItsNextTick) {
  CProgressJob job(true, u"Copying", u"Files", 0, 200, u"Bytes", 0, 1000);
  HWND w = ShowNow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(headless::State(Control(w, IDC_PROGRESS_LABEL_UPPER)).text, CString(u"Files"));
  // Everything is changed after the window is up. The values therefore have to travel to an
  // existing window, and the ticks waited for below give it time to take them over.
  job.SetPos(150);
  job.SetLowerPos(250);
  job.SetTitle(u"Copying again");
  job.SetUpperLabel(u"Folders");
  job.SetLowerLabel(u"Blocks");
  WaitTicks(3);
  EXPECT_EQ(BarPos(w, IDC_PROGRESS_UPPER), 150);
  EXPECT_EQ(BarPos(w, IDC_PROGRESS_LOWER), 250);
  EXPECT_EQ(Caption(w), "Copying again");
  EXPECT_EQ(headless::State(Control(w, IDC_PROGRESS_LABEL_UPPER)).text, CString(u"Folders"));
  EXPECT_EQ(headless::State(Control(w, IDC_PROGRESS_LABEL_LOWER)).text, CString(u"Blocks"));
}

TEST_F(WindowTest, CancelRecordsTheRequestAndFreezesTheWindow) {
  CProgressJob job(false, u"Deleting", nullptr, 0, 100, nullptr, 0, 0);
  // The job is constructed with false and started by hand, so that the cancel mode is set before
  // it runs.
  job.SetCancelMode(1, true);
  job.Start();
  HWND w = ShowNow();
  ASSERT_NE(w, nullptr);
  HWND cancel = Control(w, IDC_PROGRESS_CANCEL);
  ASSERT_TRUE(headless::State(cancel).visible);
  EXPECT_EQ(headless::State(cancel).text, CString(u"Cancel"));
  job.SetPos(10);
  WaitTicks(3);
  EXPECT_EQ(BarPos(w, IDC_PROGRESS_UPPER), 10);
  ASSERT_TRUE(headless::Click(cancel));
  EXPECT_TRUE(job.IsCancelRequested());
  EXPECT_FALSE(headless::State(cancel).enabled);
  EXPECT_EQ(Caption(w), "Action will be cancelled...");
  // A value set after the click must not reach the bar: it still shows 10, not 90, although the
  // same wait was enough for the 10 to arrive.
  job.SetPos(90);
  WaitTicks(3);
  EXPECT_EQ(BarPos(w, IDC_PROGRESS_UPPER), 10);
  // Suspending does not wait for a window that no longer hides itself.
  Manager().Suspend();
  EXPECT_TRUE(IsWindowVisible(w));
  // Balances the Suspend above, so that the manager is not left suspended.
  Manager().Resume();
}

TEST_F(WindowTest, EnterAndEscapeDoNothing) {
  CProgressJob job(false, u"Keys", nullptr, 0, 100, nullptr, 0, 0);
  job.SetCancelMode(1, true);
  job.Start();
  HWND w = ShowNow();
  ASSERT_NE(w, nullptr);
  // The window has to be in the foreground before any key is sent, otherwise keys without effect
  // would prove nothing.
  SetForegroundWindow(w);
  ASSERT_EQ(headless::Foreground(), w);
  for (UINT key : {VK_RETURN, VK_ESCAPE}) headless::Key(key);
  headless::Close();
  WaitTicks(2);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(ShownWindow(), w);
  EXPECT_FALSE(job.IsCancelRequested());
  EXPECT_EQ(Caption(w), "Keys");
  // The keys did reach the window: Space presses its focused Cancel button.
  headless::Key(VK_SPACE);
  EXPECT_TRUE(job.IsCancelRequested());
}

TEST_F(WindowTest, BringingTheWindowsToFrontRaisesThemWithoutLeavingThemTopmost) {
  CProgressJob job(true, u"Raised", nullptr, 0, 100, nullptr, 0, 0);
  HWND w = ShowNow();
  ASSERT_NE(w, nullptr);
  // Another window opens over it.
  HWND other = CreateWindowEx(0, u"Static", u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr, nullptr,
                              nullptr);
  // Makes sure that the other window really is on top, as the check after raising would otherwise
  // pass without anything having been raised.
  ASSERT_EQ(headless::TopLevelWindows().front(), other);
  EXPECT_TRUE(Manager().BringWindowsToFront());
  EXPECT_EQ(headless::TopLevelWindows().front(), w);
  EXPECT_FALSE(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
  DestroyWindow(other);
}

// Suspensions add up. Here the depth goes to 1 with `suspend`, to 2 with `nested`, back to 1 with
// its Resume, to 0 while `all` lives, to 1 again when `all` ends, and to 0 at the end of the
// block. `nested` has resumed by then, and its destructor must not resume a second time.
TEST_F(WindowTest, SuspendHidesTheWindowsAndTheWaitCursorAndResumeBringsThemBack) {
  CProgressJob job(true, u"Suspended", nullptr, 0, 100, nullptr, 0, 0);
  HWND w = ShowNow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitCursorOn());
  {
    CProgressSuspend suspend;
    EXPECT_TRUE(Manager().IsSuspended());
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(Manager().AllWindowsHidden());
    EXPECT_FALSE(WaitCursorOn());
    // A nested suspension needs its own resume.
    CProgressSuspend nested;
    nested.Resume();
    EXPECT_TRUE(Manager().IsSuspended());
    {
      CProgressResumeAll all;
      EXPECT_FALSE(Manager().IsSuspended());
    }
    EXPECT_TRUE(Manager().IsSuspended());
    EXPECT_FALSE(WaitCursorOn());
  }
  EXPECT_FALSE(Manager().IsSuspended());
  EXPECT_TRUE(WaitCursorOn());
  // The window is waited for, as it need not be visible the moment the suspension ends. Getting
  // the same handle back shows that it was hidden and not created anew.
  EXPECT_EQ(headless::WaitForWindow(u"Suspended", 5000), w);
}

TEST_F(WindowTest, ResumeLeavesTheWaitCursorOffWhenTheMainThreadHasNoJob) {
  Manager().Suspend();
  Manager().Resume();
  EXPECT_FALSE(WaitCursorOn());
  EXPECT_FALSE(Manager().IsBusy());
}

TEST_F(WindowTest, TheFirstWindowIsCentredAndASecondCascadesByTheCaptionHeight) {
  CProgressJob job(true, u"First", nullptr, 0, 100, nullptr, 0, 0);
  HWND first = ShowNow();
  ASSERT_NE(first, nullptr);
  RECT a = WindowRect(first);
  // Half of the free width lies to the left: a window 500 wide on a screen of 800 starts at 150.
  // One wider than the screen would give a negative result, and is expected at 0.
  EXPECT_EQ(a.left, std::max<LONG>(0, (GetSystemMetrics(SM_CXSCREEN) - (a.right - a.left)) / 2));
  OtherThreadsWindow second;
  ASSERT_NE(second.hwnd, nullptr);
  RECT b = WindowRect(second.hwnd);
  EXPECT_EQ(b.left, a.left + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(b.top, a.top + GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(WindowTest, ASecondWindowThatWouldLeaveTheScreenOpensAtTheOrigin) {
  CProgressJob job(true, u"First", nullptr, 0, 100, nullptr, 0, 0);
  HWND first = ShowNow();
  ASSERT_NE(first, nullptr);
  RECT a = WindowRect(first);
  SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // One pixel too narrow for the cascaded window.
  progress_test::ForgetPlatformFindings();
  // The cascaded window would end at a.right plus the caption height. With a right edge of 600 and
  // a caption of 20 it needs 620 pixels, and the screen gets 619.
  display_link::SetScreenSize(SIZE{a.right + GetSystemMetrics(SM_CYCAPTION) - 1, screen.cy});
  OtherThreadsWindow second;
  // The old size is put back before the assertion below, because a failing ASSERT leaves the test
  // at once and would pass the narrow screen on to later tests.
  display_link::SetScreenSize(screen);
  progress_test::ForgetPlatformFindings();
  ASSERT_NE(second.hwnd, nullptr);
  RECT b = WindowRect(second.hwnd);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
}

}  // namespace
