// Message queues across threads: sending, posting, ordering and timers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/afxmt.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"
#include "platform/windows/winuser.h"

namespace {

const WCHAR kClass[] = u"QueueTestWindow";
// Thread that last handled WM_USER + 1. Atomic because a worker may write it while the test's
// thread reads it.
std::atomic<DWORD> g_procThread{0};

// WM_USER + 1 doubles wParam. WM_USER + 2 passes wParam on to a second window and adds 1, so 5
// comes back as 5 * 2 + 1 = 11.
LRESULT TestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) {
    g_procThread = GetCurrentThreadId();
    return static_cast<LRESULT>(wParam * 2);
  }
  if (message == WM_USER + 2) {
    // Sends back to the window named in lParam while the other side waits on us.
    return SendMessage(reinterpret_cast<HWND>(lParam), WM_USER + 1, wParam, 0) + 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterTestClass() {
  // A class name can be registered only once, so the static's initializer does it for whichever
  // test comes first.
  static bool done = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = kClass;
    return RegisterClass(&wc) != 0;
  }();
  ASSERT_TRUE(done);
}

// A thread with one window and a message loop; ends on WM_QUIT.
struct WindowThread {
  // Written by the worker before it sets the event and read by others only after the constructor's
  // wait.
  HWND hwnd = nullptr;
  DWORD id = 0;
  HANDLE thread = nullptr;
  CEvent ready;

  WindowThread() {
    // The thread works on this object, so the constructor waits until the window exists and the
    // destructor until the thread has ended.
    thread = CreateThread(nullptr, 0, &Main, this, 0, &id);
    ready.Lock();
  }
  ~WindowThread() {
    // The quit message ends the loop in Main; the wait must follow before the members go away.
    PostThreadMessage(id, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  static DWORD Main(LPVOID p) {
    auto* self = static_cast<WindowThread*>(p);
    // A window belongs to the thread that creates it, so both this call and DestroyWindow have to
    // run here.
    self->hwnd = CreateWindowEx(0, kClass, u"worker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    self->ready.SetEvent();
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    DestroyWindow(self->hwnd);
    return 0;
  }
};

TEST(QueueTest, SendToAnotherThreadRunsOnThatThreadAndReturnsTheResult) {
  RegisterTestClass();
  WindowThread worker;
  EXPECT_EQ(SendMessage(worker.hwnd, WM_USER + 1, 21, 0), 42);
  EXPECT_EQ(g_procThread.load(), worker.id);
}

TEST(QueueTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  RegisterTestClass();
  // This thread's window answers while we wait in the send to the worker.
  HWND mine = CreateWindowEx(0, kClass, u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  WindowThread worker;
  // While this thread waits in its send, it must still answer the worker's send to its own window.
  // If it did not, each would wait for the other for ever.
  EXPECT_EQ(SendMessage(worker.hwnd, WM_USER + 2, 5, reinterpret_cast<LPARAM>(mine)), 11);
  EXPECT_EQ(g_procThread.load(), GetCurrentThreadId());
  DestroyWindow(mine);
}

TEST(QueueTest, SendToAWindowOfAThreadThatEndedReturnsZero) {
  RegisterTestClass();
  HWND stale;
  {
    // The inner scope ends the thread and its window, leaving only the stale handle.
    WindowThread worker;
    stale = worker.hwnd;
  }
  EXPECT_FALSE(IsWindow(stale));
  // A live window would answer 1 * 2 = 2, so 0 shows that nobody handled the message.
  EXPECT_EQ(SendMessage(stale, WM_USER + 1, 1, 0), 0);
}

// Needs no lock: the window procedure runs on the thread that owns the window, which is also the
// one that reads the list.
std::vector<UINT> g_order;
LRESULT OrderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Leaves out system messages, such as those sent during creation, whose numbers lie below
  // WM_USER.
  if (message >= WM_USER) g_order.push_back(message - WM_USER);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(QueueTest, SentMessagesRunAtOnceAndPostedOnesInPostingOrder) {
  WNDCLASS wc{};
  wc.lpfnWndProc = OrderProc;
  wc.lpszClassName = u"OrderWindow";
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, u"OrderWindow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_order.clear();
  PostMessage(hwnd, WM_USER + 1, 0, 0);
  PostMessage(hwnd, WM_USER + 2, 0, 0);
  SendMessage(hwnd, WM_USER + 3, 0, 0);
  PostMessage(hwnd, WM_USER + 4, 0, 0);
  // Asked for before the loop has run, yet the quit must not overtake the three posted messages.
  PostQuitMessage(7);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  EXPECT_EQ(msg.wParam, 7u);
  // 3 comes first because a send to a window of the same thread calls its procedure directly,
  // before the loop starts.
  EXPECT_EQ(g_order, (std::vector<UINT>{3, 1, 2, 4}));
  DestroyWindow(hwnd);
}

TEST(QueueTest, SentMessageFromAnotherThreadIsHandledBeforePostedOnes) {
  RegisterTestClass();
  WNDCLASS wc{};
  wc.lpfnWndProc = OrderProc;
  wc.lpszClassName = u"OrderWindow2";
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, u"OrderWindow2", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_order.clear();
  PostMessage(hwnd, WM_USER + 1, 0, 0);
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    // Blocks until the window's thread handles the message.
    SendMessage(hwnd, WM_USER + 5, 0, 0);
    sent = true;
  });
  // Wait until the sender's message is queued: a peek handles sent messages.
  MSG msg;
  // Joining the sender without this loop would hang, as it waits for this thread. PM_NOREMOVE
  // leaves the posted message queued, so 5 can be recorded before 1.
  while (g_order.empty()) {
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::yield();
  }
  sender.join();
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(g_order, (std::vector<UINT>{5, 1}));
  DestroyWindow(hwnd);
}

std::atomic<int> g_ticks{0};
std::atomic<DWORD> g_timerThread{0};
void CALLBACK_TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  g_timerThread = GetCurrentThreadId();
  // The third tick ends the message loop of the thread that runs the timer.
  if (++g_ticks == 3) PostQuitMessage(0);
}

TEST(QueueTest, ThreadTimerFiresOnTheThreadThatSetItAndKillTimerStopsIt) {
  g_ticks = 0;
  DWORD timerThreadId = 0;
  // Carries the timer's id out of the thread; read only after the wait for its end.
  UINT_PTR id = 0;
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* out = static_cast<UINT_PTR*>(p);
        *out = SetTimer(nullptr, 0, 20, CALLBACK_TimerProc);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
        // Stopped: nothing fires during the next few periods.
        EXPECT_TRUE(KillTimer(nullptr, *out));
        int before = g_ticks;
        DWORD until = GetTickCount() + 100;
        // The signed difference stays right when the tick count wraps: 0xFFFFFFFB - 5 is -10,
        // still before the deadline. The 100 ms cover five periods of 20 ms.
        while (static_cast<LONG>(GetTickCount() - until) < 0) {
          if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
          else MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        EXPECT_EQ(g_ticks.load(), before);
        // A second kill must fail, since the timer is already gone.
        EXPECT_FALSE(KillTimer(nullptr, *out));
        return 0;
      },
      &id, 0, &timerThreadId);
  ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
  CloseHandle(t);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(g_ticks.load(), 3);
  EXPECT_EQ(g_timerThread.load(), timerThreadId);
}

TEST(QueueTest, ThreadTimerIdsAreUniqueAcrossThreads) {
  // Stays alive until both ids are compared; a freed id could otherwise be handed out again.
  UINT_PTR a = SetTimer(nullptr, 0, 1000, CALLBACK_TimerProc);
  UINT_PTR b = 0;
  std::thread other([&] {
    b = SetTimer(nullptr, 0, 1000, CALLBACK_TimerProc);
    KillTimer(nullptr, b);
  });
  other.join();
  EXPECT_NE(a, b);
  KillTimer(nullptr, a);
}

TEST(QueueTest, WindowTimerPostsWmTimerToTheWindow) {
  // Static, so that the lambda needs no capture and can still convert to a window procedure.
  static int fired = 0;
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER && w == 9) {
      ++fired;
      // Killed at its first tick, before the quit, so that the count stays at 1.
      KillTimer(h, 9);
      PostQuitMessage(0);
    }
    return DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = u"TimerWindow";
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, u"TimerWindow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SetTimer(hwnd, 9, 10, nullptr), 9u);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  EXPECT_EQ(fired, 1);
  DestroyWindow(hwnd);
}

}  // namespace
