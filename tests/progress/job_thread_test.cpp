// Progress jobs and their user-interface threads: the show delay, nesting,
// refused plain jobs, the life of stacks and threads, the wait cursor.
#include "tests/progress/progress_fixture.h"

namespace {
// Runs jobs against their real progress threads but moves the tick count forward instead of
// waiting out the show delay. The usual path is to construct a job, call MakeJobsDue and then
// WaitTicks, so that the progress thread has had time to act before its window is read. Inner
// scopes end jobs at a chosen point, because the destructor stops a started job. Jobs of another
// thread run through a Worker, which keeps that thread alive between steps. Each test must leave
// the main thread's stack empty, as the fixture's TearDown checks.
CWinApp theApp;
}

CWinApp& TestApp() { return theApp; }

namespace {

using JobTest = ProgressTest;

TEST_F(JobTest, AJobShorterThanASecondNeverOpensAWindow) {
  {
    CProgressJob job(true, u"Short", nullptr, 0, 10, nullptr, 0, 0);
    WaitTicks(3);
    EXPECT_EQ(ShownWindow(), nullptr);
  }
  // Ticks after the job's end give a late window the chance to appear. The search by caption does
  // not depend on what the dialog object reports.
  WaitTicks(2);
  EXPECT_EQ(ShownWindow(), nullptr);
  EXPECT_EQ(headless::FindWindowByCaption(u"Short"), nullptr);
}

TEST_F(JobTest, ALongerJobAppearsAtTheFirstTickAfterItsShowTimeAndGoesWithIt) {
  // Declared outside the scope so that the handle can still be tested after the job has ended.
  HWND shown;
  {
    CProgressJob job(true, u"Long", nullptr, 0, 10, nullptr, 0, 0);
    EXPECT_TRUE(WaitCursorOn());
    EXPECT_TRUE(Manager().IsBusy());
    WaitTicks(2);
    EXPECT_EQ(ShownWindow(), nullptr);
    MakeJobsDue();
    WaitTicks(2);
    shown = ShownWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(headless::FindWindowByCaption(u"Long"), shown);
    EXPECT_TRUE(IsWindowVisible(shown));
  }
  // The window goes at the next tick; the wait cursor at once.
  EXPECT_FALSE(WaitCursorOn());
  EXPECT_FALSE(Manager().IsBusy());
  WaitTicks(2);
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_EQ(ShownWindow(), nullptr);
}

TEST_F(JobTest, TheShowTimeHoldsAcrossTheTickCountWrap) {
  // The count starts at 4294966995, and 1000 more wraps to 699. Comparing the plain values would
  // find the job overdue at once, so the first check fails unless the wrap is allowed for.
  platform_test::SetTickCount(0xFFFFFFFFu - 300);
  CProgressJob job(true, u"Wrap", nullptr, 0, 10, nullptr, 0, 0);  // due at 699 after the wrap
  WaitTicks(2);
  EXPECT_EQ(ShownWindow(), nullptr);
  MakeJobsDue();
  WaitTicks(2);
  EXPECT_NE(headless::FindWindowByCaption(u"Wrap"), nullptr);
}

TEST_F(JobTest, NestedJobsShowTheNewestDueJobAndGoBackToTheOuterOne) {
  CProgressJob outer(true, u"Outer", nullptr, 0, 10, nullptr, 0, 0);
  // Done before the inner job exists, so the inner show time counts from the advanced tick count
  // and is still a second away.
  MakeJobsDue();
  WaitTicks(2);
  ASSERT_NE(headless::FindWindowByCaption(u"Outer"), nullptr);
  {
    CProgressJob inner(true, u"Inner", nullptr, 0, 10, nullptr, 0, 0);
    // Younger than a second: the outer job stays on screen.
    WaitTicks(2);
    EXPECT_EQ(Caption(ShownWindow()), "Outer");
    MakeJobsDue();
    WaitTicks(2);
    EXPECT_EQ(Caption(ShownWindow()), "Inner");
  }
  WaitTicks(2);
  EXPECT_EQ(Caption(ShownWindow()), "Outer");
}

TEST_F(JobTest, ANestedPlainJobIsRefusedAndItsEndChangesNothing) {
  CProgressJob outer(true);
  MakeJobsDue();
  WaitTicks(2);
  HWND shown = ShownWindow();
  ASSERT_NE(shown, nullptr);
  {
    CProgressJob inner(true);
    EXPECT_EQ(TopJob(), &outer);
  }
  // Makes anything the refused job might have left on the stack due, so that it would show up in
  // the next ticks.
  MakeJobsDue();
  WaitTicks(2);
  // Still the same single window, and the outer job is still running.
  EXPECT_EQ(ShownWindow(), shown);
  EXPECT_TRUE(IsWindow(shown));
  EXPECT_EQ(TopJob(), &outer);
}

TEST_F(JobTest, APlainJobInsideACustomOneIsPushed) {
  // The counterpart to the refusal above: an outer job with a title of its own does not keep a
  // plain job off the stack.
  CProgressJob outer(true, u"Custom", nullptr, 0, 0, nullptr, 0, 0);
  CProgressJob inner(true);
  EXPECT_EQ(TopJob(), &inner);
}

TEST_F(JobTest, StartingAStartedJobAgainPushesNothing) {
  CProgressJob outer(true, u"Outer", nullptr, 0, 10, nullptr, 0, 0);
  {
    CProgressJob job(true, u"Twice", nullptr, 0, 10, nullptr, 0, 0);
    job.Start();
  }
  // One pop for the one push: the outer job is on top again.
  EXPECT_EQ(TopJob(), &outer);
}

TEST_F(JobTest, TheDestructorOfANeverStartedJobLeavesTheStackAlone) {
  // The idle job below is constructed with false and never pushed. If its destructor popped all
  // the same, this job would be lost from the stack.
  CProgressJob outer(true, u"Kept", nullptr, 0, 10, nullptr, 0, 0);
  { CProgressJob idle(false, u"Idle", nullptr, 0, 10, nullptr, 0, 0); }
  EXPECT_EQ(TopJob(), &outer);
  EXPECT_TRUE(Manager().IsBusy());
}

TEST_F(JobTest, TheMainThreadKeepsItsStackAndThreadAndForgetsTheCancelRequest) {
  CProgressStack* stack = MyStack();
  CProgressThread* thread = stack->Thread();
  {
    CProgressJob job(true, u"Main", nullptr, 0, 10, nullptr, 0, 0);
    // The request is held by the stack, which on the main thread outlives the job, so it has to be
    // cleared when the outermost job ends or the next job would start cancelled.
    stack->SetCancelRequested(true);
    EXPECT_TRUE(job.IsCancelRequested());
  }
  EXPECT_EQ(MyStack(), stack);
  EXPECT_EQ(MyStack()->Thread(), thread);
  EXPECT_FALSE(stack->IsCancelRequested());
  EXPECT_FALSE(Manager().IsBusy());
  EXPECT_EQ(theApp.GetWaitCursorCount(), 0);
  WaitTicks(1);  // the thread still runs
}

TEST_F(JobTest, AnotherThreadsStackAndThreadEndWithItsOutermostJob) {
  Worker worker;
  // On the heap because it spans several steps. It is created, stopped and deleted inside Run, as
  // the stack belongs to the calling thread.
  CProgressJob* job = nullptr;
  DWORD firstThread = 0, secondThread = 0;
  HWND shown = nullptr;
  worker.Run([&] {
    job = new CProgressJob(true, u"Worker", nullptr, 0, 10, nullptr, 0, 0);
    firstThread = MyThread()->m_nThreadID;
  });
  // No wait cursor for a job of another thread.
  EXPECT_FALSE(Manager().IsBusy());
  // The tick count is shared, so moving it here makes the worker's job due too.
  MakeJobsDue();
  worker.Run([&] {
    WaitTicks(2);
    shown = ShownWindow();
  });
  ASSERT_NE(shown, nullptr);
  worker.Run([&] { job->Stop(); });
  // Stop awaited the thread, which took its window with it.
  EXPECT_FALSE(IsWindow(shown));
  worker.Run([&] {
    delete job;
    secondThread = MyThread()->m_nThreadID;  // a new stack with a new thread
    // Ending this job also ends the stack and thread that the MyThread call above brought into
    // being; otherwise they would have no outermost job to end with.
    CProgressJob again(true, u"Again", nullptr, 0, 10, nullptr, 0, 0);
  });
  EXPECT_NE(secondThread, firstThread);
}

TEST_F(JobTest, AQuickJobOnAnotherThreadEndsBeforeItsThreadHasStarted) {
  Worker worker;
  // Nothing is asserted: Run returns only after the job's destructor, so a shutdown that waits for
  // ever shows as a hang. Twenty rounds vary the timing between job and thread.
  for (int i = 0; i < 20; ++i) worker.Run([] { CProgressJob job(true, u"Quick", nullptr, 0, 10, nullptr, 0, 0); });
}

TEST_F(JobTest, SettersReturnThePreviousValue) {
  CProgressJob job(false, u"T", u"U", 0, 100, u"L", 5, 50);
  EXPECT_EQ(job.SetPos(30), 0);
  EXPECT_EQ(job.SetPos(40), 30);
  EXPECT_EQ(job.SetStep(1), 10);
  // The lower position starts at 0 even though the lower range starts at 5.
  EXPECT_EQ(job.SetLowerPos(7), 0);
  EXPECT_EQ(job.SetLowerStep(2), 10);
  EXPECT_EQ(job.SetTitle(u"T2"), CString(u"T"));
  // Null selects the default title rather than an empty one, as the next call shows by returning
  // it.
  EXPECT_EQ(job.SetTitle(nullptr), CString(u"T2"));
  EXPECT_EQ(job.SetTitle(u"x"), CString(u"Please wait..."));
  EXPECT_EQ(job.SetUpperLabel(nullptr), CString(u"U"));
  EXPECT_EQ(job.SetLowerLabel(u"L2"), CString(u"L"));
  ProgressRange r = job.SetRange(0, 0);
  EXPECT_EQ(r.low, 0);
  EXPECT_EQ(r.high, 100);
  EXPECT_TRUE(job.IsIndeterminate());
  r = job.SetLowerRange(1, 2);
  EXPECT_EQ(r.low, 5);
  EXPECT_EQ(r.high, 50);
  // The first argument is a set of bits, the second says whether to set or clear them: 0 becomes
  // 1, then 3, and clearing 1 leaves 2.
  EXPECT_EQ(job.SetCancelMode(1, true), 0u);
  EXPECT_EQ(job.SetCancelMode(2, true), 1u);
  EXPECT_EQ(job.SetCancelMode(1, false), 3u);
}

TEST_F(JobTest, TheStringIdFormLoadsTextsAndTheDefaultsForZero) {
  CProgressJob job(false, 0u, IDS_SAVING_SETTINGS, 0, 1900, 0u, 0, 0);
  // The setters serve as getters here, since each returns the text it replaces. Id 0 was given for
  // the title and the lower label.
  EXPECT_EQ(job.SetTitle(nullptr), CString(u"Please wait..."));
  EXPECT_EQ(job.SetUpperLabel(nullptr), CString(u"Saving settings"));
  EXPECT_EQ(job.SetLowerLabel(nullptr), CString(u"Details:"));
  EXPECT_FALSE(job.IsIndeterminate());
}

TEST_F(JobTest, NestedJobsTakeOverTheCancelModeAndModeTwoForgetsTheRequest) {
  struct Case {
    DWORD mode;
    bool requestKeptAfterInnerEnds;
  } cases[] = {{1, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CProgressJob outer(false, u"Outer", nullptr, 0, 10, nullptr, 0, 0);
    outer.SetCancelMode(c.mode, true);
    outer.Start();
    {
      CProgressJob inner(true, u"Inner", nullptr, 0, 10, nullptr, 0, 0);
      // Setting no bits changes nothing, so this reads the mode the inner job received.
      EXPECT_EQ(inner.SetCancelMode(0, true), c.mode);  // taken over at the push
      MyStack()->SetCancelRequested(true);
      EXPECT_TRUE(inner.IsCancelRequested());
    }
    EXPECT_EQ(outer.IsCancelRequested(), c.requestKeptAfterInnerEnds);
    // Ending the outermost job drops the request in mode 1 as well, so the next case starts
    // without one.
    outer.Stop();
    EXPECT_FALSE(outer.IsCancelRequested());
  }
}

TEST_F(JobTest, EveryPositionIsLoggedWhileTheLogIsSet) {
  std::vector<int> log;
  CProgressJob job(false, u"T", nullptr, 0, 100, nullptr, 0, 0);
  job.SetPos(1);
  progress_test::SetPositionLog(&log);
  job.SetPos(2);
  Worker worker;
  // Run waits for the step to finish, which fixes the order 2, 3 and keeps the two threads from
  // writing to the log at once. Neither job is started, so logging does not depend on a job being
  // on a stack.
  worker.Run([] {
    CProgressJob other(false, u"W", nullptr, 0, 100, nullptr, 0, 0);
    other.SetPos(3);
  });
  // The log is detached before the last position, so 4 is missing from it just as 1 is, and no
  // pointer to the local vector remains when the test ends.
  progress_test::SetPositionLog(nullptr);
  job.SetPos(4);
  EXPECT_EQ(log, (std::vector<int>{2, 3}));
}

}  // namespace
