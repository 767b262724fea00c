// Calls run on a window's thread: waiting with time-outs (across the tick
// counter's wrap and without limit), cancellation of late calls, waiting on a
// worker thread, and calls from the window's own thread.
#include "vt_tools/thread_switch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/systime.h"
#include "vt_tools/worker_thread.h"

namespace {

// What the calls below touch; arguments are 32-bit, so they refer to it by value only.
struct Calls {
  std::atomic<int> runs{0};
  std::atomic<DWORD> lastSum{0};
  std::atomic<DWORD> thread{0};
  std::atomic<bool> finished{false};
  CEvent gate{FALSE, TRUE};     // holds the window thread while not set
  CEvent marker{FALSE, TRUE};   // set by a call posted behind the others
} g;

void Count(DWORD a, DWORD b, DWORD c, DWORD d) {
  g.lastSum = a + 10 * b + 100 * c + 1000 * d;
  g.thread = GetCurrentThreadId();
  ++g.runs;
}
void HoldWindowThread(DWORD, DWORD, DWORD, DWORD) { g.gate.Lock(); }
// Holds the window thread, then destroys the window (its handle split in two halves).
void HoldThenDestroyTheWindow(DWORD low, DWORD high, DWORD, DWORD) {
  g.gate.Lock();
  DestroyWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(low) | (static_cast<uintptr_t>(high) << 32)));
}
void SetMarker(DWORD, DWORD, DWORD, DWORD) { g.marker.SetEvent(); }
// Moves the tick counter past any deadline, then keeps running a little.
void OutlastTheTimeOut(DWORD, DWORD, DWORD, DWORD) {
  platform_test::SetTickCount(GetTickCount() + 100000);
  Sleep(30);
  g.finished = true;
}

LPCWSTR HostClass() {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"ThreadSwitchHost";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return u"ThreadSwitchHost";
}

// The call window on a thread of its own, with a message loop.
class SwitchThread {
 public:
  SwitchThread() {
    g.runs = 0;
    g.finished = false;
    g.gate.ResetEvent();
    g.marker.ResetEvent();
    thread_ = CreateThread(nullptr, 0, &Main, this, 0, &id_);
    ready_.Lock();
  }
  ~SwitchThread() {
    g.gate.SetEvent();
    PostThreadMessage(id_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  VT_CThreadSwitch& window() { return window_; }
  DWORD id() const { return id_; }
  // Posts a marker behind everything posted so far and waits until it ran.
  bool Drain() {
    g.marker.ResetEvent();
    window_.PostCall(&SetMarker, 0, 0, 0, 0, FALSE, 0);
    return g.marker.Lock(5000) != FALSE;
  }

 private:
  static DWORD Main(LPVOID p) {
    auto* self = static_cast<SwitchThread*>(p);
    self->window_.CreateEx(0, HostClass(), u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
    self->ready_.SetEvent();
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    self->window_.DestroyWindow();
    return 0;
  }

  VT_CThreadSwitch window_;
  HANDLE thread_ = nullptr;
  DWORD id_ = 0;
  CEvent ready_;
};

DWORD IdleWorker(VT_CWorkerThread* thread) {
  while (thread->IsRunning()) thread->WaitForWake(INFINITE);
  return 0;
}

}  // namespace

TEST(VT_CThreadSwitch, AWaitedCallRunsOnTheWindowThreadWithItsArguments) {
  SwitchThread host;
  EXPECT_EQ(host.window().PostCall(&Count, 1, 2, 3, 4, TRUE, 5000), 1u);
  EXPECT_EQ(g.runs.load(), 1);
  EXPECT_EQ(g.lastSum.load(), 4321u);
  EXPECT_EQ(g.thread.load(), host.id());
  // A record without a function still reports the call as done.
  EXPECT_EQ(host.window().PostCall(nullptr, 0, 0, 0, 0, TRUE, 5000), 1u);
}

TEST(VT_CThreadSwitch, WaitsWithoutLimitOrAcrossTheTickWrapUntilTheCallRuns) {
  const struct {
    const char* name;
    DWORD startTick;
    DWORD timeout;
  } cases[] = {
      {"infinite", 1000, INFINITE},
      {"infinite near the wrap", 0xFFFFFF00u, INFINITE},
      {"deadline beyond the wrap", 0xFFFFFFF0u, 60000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchThread host;
    platform_test::SetTickCount(c.startTick);
    host.window().PostCall(&HoldWindowThread, 0, 0, 0, 0, FALSE, 0);
    std::thread release([] {
      Sleep(30);  // the window thread is late, not never
      g.gate.SetEvent();
    });
    EXPECT_EQ(host.window().PostCall(&Count, 1, 0, 0, 0, TRUE, c.timeout), 1u);
    EXPECT_EQ(g.runs.load(), 1);
    release.join();
  }
}

TEST(VT_CThreadSwitch, AWaiterThatTimesOutCancelsTheCallForGood) {
  SwitchThread host;
  host.window().PostCall(&HoldWindowThread, 0, 0, 0, 0, FALSE, 0);
  EXPECT_EQ(host.window().PostCall(&Count, 1, 0, 0, 0, TRUE, 20), 0u);
  g.gate.SetEvent();
  ASSERT_TRUE(host.Drain());
  EXPECT_EQ(g.runs.load(), 0);
}

TEST(VT_CThreadSwitch, ACallThatStartedInTimeIsAwaitedPastTheTimeOut) {
  SwitchThread host;
  EXPECT_EQ(host.window().PostCall(&OutlastTheTimeOut, 0, 0, 0, 0, TRUE, 10000), 1u);
  EXPECT_TRUE(g.finished.load());
}

TEST(VT_CThreadSwitch, WithoutWaitingThePostResultComesBackAtOnce) {
  SwitchThread host;
  host.window().PostCall(&HoldWindowThread, 0, 0, 0, 0, FALSE, 0);
  EXPECT_NE(host.window().PostCall(&Count, 1, 0, 0, 0, FALSE, 0), 0u);
  EXPECT_EQ(g.runs.load(), 0);
  g.gate.SetEvent();
  ASSERT_TRUE(host.Drain());
  EXPECT_EQ(g.runs.load(), 1);
}

TEST(VT_CThreadSwitch, AStoppedWorkerCancelsTheWaitAndTheCallNeverRuns) {
  SwitchThread host;
  VT_CWorkerThread worker(u"worker");
  ASSERT_TRUE(worker.Start(&IdleWorker, TRUE, nullptr));
  host.window().PostCall(&HoldWindowThread, 0, 0, 0, 0, FALSE, 0);
  worker.Stop(INFINITE);
  EXPECT_EQ(host.window().PostCallWhileRunning(&Count, 1, 0, 0, 0, TRUE, &worker), 0u);
  g.gate.SetEvent();
  ASSERT_TRUE(host.Drain());
  EXPECT_EQ(g.runs.load(), 0);
}

TEST(VT_CThreadSwitch, ARunningWorkerKeepsTheWaiterWaitingUntilTheCallRuns) {
  SwitchThread host;
  VT_CWorkerThread worker(u"worker");
  ASSERT_TRUE(worker.Start(&IdleWorker, TRUE, nullptr));
  EXPECT_EQ(host.window().PostCallWhileRunning(&Count, 1, 0, 0, 0, TRUE, &worker), 1u);
  EXPECT_EQ(g.runs.load(), 1);
}

TEST(VT_CThreadSwitch, AWaitedCallFromTheWindowsOwnThreadRunsDirectly) {
  g.runs = 0;
  VT_CThreadSwitch window;
  ASSERT_TRUE(window.CreateEx(0, HostClass(), u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
  EXPECT_EQ(window.PostCall(&Count, 5, 0, 0, 0, TRUE, INFINITE), 1u);
  EXPECT_EQ(g.runs.load(), 1);
  EXPECT_EQ(g.thread.load(), GetCurrentThreadId());
}

TEST(VT_CThreadSwitch, APostToNoWindowFailsAndRunsNothing) {
  g.runs = 0;
  VT_CThreadSwitch window;
  EXPECT_EQ(window.PostCall(&Count, 1, 0, 0, 0, TRUE, 100), 0u);
  EXPECT_EQ(window.PostCall(&Count, 1, 0, 0, 0, FALSE, 0), 0u);
  EXPECT_EQ(g.runs.load(), 0);
}

TEST(VT_CWorkerThread, StartStopAndThePassThroughsWithoutAThread) {
  VT_CWorkerThread worker(u"w");
  EXPECT_EQ(worker.GetPriority(), 0);
  EXPECT_EQ(worker.Resume(), 0u);
  EXPECT_EQ(worker.Suspend(), 0u);
  worker.Stop(0);  // not running: nothing happens
  int owner = 0;
  ASSERT_TRUE(worker.Start(&IdleWorker, TRUE, &owner, CREATE_SUSPENDED, 0, nullptr, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_FALSE(worker.Start(&IdleWorker, TRUE, &owner));
  EXPECT_TRUE(worker.HasThread());
  EXPECT_EQ(worker.GetOwner(), &owner);
  EXPECT_EQ(worker.GetPriority(), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(worker.Resume(), 1u);
  worker.Stop(INFINITE);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_FALSE(worker.HasThread());
  EXPECT_EQ(worker.GetOwner(), nullptr);
  EXPECT_EQ(worker.GetThreadId(), 0u);
}

// Calls queued behind the window's end never run; each is freed, and a waiter
// without a time-out is released.
TEST(VT_CThreadSwitch, DestroyingTheWindowCancelsEveryQueuedCallAndReleasesItsWaiters) {
  const LONG before = vt_test::LiveThreadSwitchCalls();
  {
    SwitchThread host;
    auto hwnd = reinterpret_cast<uintptr_t>(host.window().GetSafeHwnd());
    host.window().PostCall(&HoldThenDestroyTheWindow, static_cast<DWORD>(hwnd), static_cast<DWORD>(hwnd >> 32), 0, 0,
                           FALSE, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_NE(host.window().PostCall(&Count, 1, 0, 0, 0, FALSE, 0), 0u);
    std::atomic<DWORD> waited{99};
    CEvent released{FALSE, TRUE};
    std::thread waiter([&] {
      waited = host.window().PostCall(&Count, 2, 0, 0, 0, TRUE, INFINITE);
      released.SetEvent();
    });
    for (int i = 0; i < 5000 && vt_test::LiveThreadSwitchCalls() != before + 1002; ++i) Sleep(1);
    ASSERT_EQ(vt_test::LiveThreadSwitchCalls(), before + 1002);
    g.gate.SetEvent();
    bool returned = released.Lock(5000) != FALSE;
    EXPECT_TRUE(returned) << "the waiter waits for a window that is gone";
    if (returned) waiter.join();
    else waiter.detach();
    EXPECT_EQ(waited.load(), 0u);
    EXPECT_EQ(g.runs.load(), 0);
    EXPECT_EQ(vt_test::LiveThreadSwitchCalls(), before) << "records leaked";
  }
}
