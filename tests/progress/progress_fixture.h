// Shared pieces of the progress tests: the application object's thread is
// the test's main thread, a worker thread that runs steps on request, and
// waits on the progress threads' ticks instead of sleeps.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/base/codepage.h"
#include "platform/base/systime.h"
#include "platform/display/headless_testing.h"
#include "platform/framework/afxwin.h"
#include "progress/progress_dlg.h"
#include "progress/progress_job.h"
#include "progress/progress_manager.h"
#include "progress/progress_stack.h"
#include "progress/progress_thread.h"
#include "resources/resource.h"

// The test program's application object (one per test binary).
CWinApp& TestApp();

// A thread that runs each step given to Run on itself, one at a time, and
// returns when the step is done.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  ~Worker() {
    Run(nullptr);
    thread_.join();
  }
  void Run(std::function<void()> step) {
    std::unique_lock<std::mutex> lock(mutex_);
    steps_.push_back(std::move(step));
    ++posted_;
    cv_.notify_all();
    uint64_t mine = posted_;
    cv_.wait(lock, [&] { return done_ >= mine; });
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> step;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return !steps_.empty(); });
        step = std::move(steps_.front());
        steps_.pop_front();
      }
      bool last = step == nullptr;
      if (step) step();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
      }
      cv_.notify_all();
      if (last) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> steps_;
  uint64_t posted_ = 0, done_ = 0;
  std::thread thread_;
};

inline CProgressManager& Manager() { return CProgressManager::Instance(); }
// The calling thread's stack and its user-interface thread.
inline CProgressStack* MyStack() { return Manager().GetStack(); }
inline CProgressThread* MyThread() { return MyStack()->Thread(); }
// The newest started job of the calling thread (the map lock before the stack lock).
inline CProgressJob* TopJob() {
  CProgressStack* stack = MyStack();
  CSingleLock lock(&stack->m_lock, TRUE);
  return stack->Top();
}

// Lets the started jobs' show time come.
inline void MakeJobsDue() { platform_test::SetTickCount(GetTickCount() + 1000); }

// Waits for `count` more ticks of the calling thread's progress thread.
inline void WaitTicks(unsigned count = 2) { ASSERT_TRUE(MyThread()->WaitForTicks(count, 5000)); }

// The window the calling thread's progress thread shows now (null: none).
// Only after a tick: the dialog object exists from the thread's start.
inline HWND ShownWindow() { return MyThread()->m_pDialog->SharedWindow(); }

inline std::string Caption(HWND hwnd) { return WideToUtf8(headless::State(hwnd).text.GetString()); }

inline RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

inline bool WaitCursorOn() { return GetCursor() == LoadCursor(nullptr, IDC_WAIT); }

class ProgressTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { headless::Start(); }
  void SetUp() override { TestApp().m_nThreadID = GetCurrentThreadId(); }
  void TearDown() override {
    // Every test leaves the main thread's stack empty, its window gone (a
    // job started within the same tick would otherwise be taken for the
    // ended one: both have id 0) and the manager idle.
    EXPECT_EQ(TopJob(), nullptr);
    WaitTicks(2);
    EXPECT_EQ(ShownWindow(), nullptr);
    EXPECT_FALSE(Manager().IsSuspended());
  }
};
