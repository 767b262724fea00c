/*
 * Exercises the Win32-style events, waits, threads, locks and interlocked counters of the platform
 * layer. Waits with a timeout of zero serve as probes that read an object's state without
 * blocking. Where threads are involved, the test waits on the thread handles first and only then
 * looks at what the threads left behind. Those waits matter for the handles too, which are closed
 * once the results have been read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/base/afxmt.h"
#include "platform/base/systime.h"
#include "platform/base/winerror.h"

// The event is created signalled. The first wait consumes that signal, so the second times out
// until SetEvent gives a new one.
TEST(Events, AutoResetReleasesOneWait) {
  HANDLE e = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_OBJECT_0);
  CloseHandle(e);
}

TEST(Events, ManualResetStaysSignalled) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Waits, TimeOutIsBoundedAndHonoured) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  DWORD start = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(e, 50), WAIT_TIMEOUT);
  // Unsigned subtraction gives the right distance even if the tick count wraps during the wait.
  DWORD waited = GetTickCount() - start;
  // One tick of slack is allowed below the 50 ms asked for; the wide upper limit leaves room for a
  // busy machine.
  EXPECT_GE(waited, 49u);
  EXPECT_LT(waited, 2000u);
  CloseHandle(e);
}

TEST(Waits, InvalidHandleFails) {
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345), 0), WAIT_FAILED);
  // Read straight after the failed wait, before another call can replace the error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345)));
}

TEST(Waits, MultipleObjectsAnyAndAll) {
  HANDLE a = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE both[] = {a, b};
  // The result carries the index of the object that ended the wait: only b is set, and it sits at
  // index 1. Both events are manual-reset, so this wait leaves b signalled for the later ones.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
}

namespace {
// Sets the event passed as its parameter and returns 7, so one run shows both that the parameter
// arrived and that the return value becomes the exit code.
DWORD SetAndReturn(LPVOID p) {
  SetEvent(static_cast<HANDLE>(p));
  return 7;
}
// ExitThread does not return, so the exit code is 9 and not 1.
DWORD Exiter(LPVOID) {
  ExitThread(9);
  return 1;
}
}  // namespace

TEST(Threads, HandleSignalsAtExitWithCode) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, SetAndReturn, e, 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  // The thread has ended by now, so its event must already be set and no waiting time is needed.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
  CloseHandle(e);

  t = CreateThread(nullptr, 0, Exiter, nullptr, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 9u);
  CloseHandle(t);
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, SetAndReturn, e, CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 30), WAIT_TIMEOUT);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  // ResumeThread returns the suspend count from before the call, which is 1 for a thread created
  // suspended.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  CloseHandle(t);
  CloseHandle(e);
}

TEST(CriticalSection, IsReentrantAndExcludesOthers) {
  // Static, because the thread function must be a lambda without captures to convert to a function
  // pointer.
  static CCriticalSection cs;
  static LONG counter = 0;
  {
    // Both locks are released at the end of this block; were one still held, the threads below
    // could not get in.
    CSingleLock outer(&cs, TRUE);
    CSingleLock inner(&cs, TRUE);  // same thread again
    EXPECT_TRUE(inner.IsLocked());
  }
  std::vector<HANDLE> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
          for (int k = 0; k < 1000; ++k) {
            CSingleLock lock(&cs, TRUE);
            // Reading and writing are separate steps. Without the lock two threads could both read
            // 5 and both write 6, losing a count, and the total would fall short of 4 * 1000.
            LONG v = counter;
            counter = v + 1;
          }
          return 0;
        },
        nullptr, 0, nullptr));
  }
  EXPECT_EQ(WaitForMultipleObjects(4, threads.data(), TRUE, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(counter, 4000);
  for (HANDLE t : threads) CloseHandle(t);
}

TEST(Interlocked, CountsAcrossThreads) {
  static LONG value = 0;
  HANDLE threads[2];
  for (auto& t : threads) {
    t = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
          for (int k = 0; k < 10000; ++k) InterlockedIncrement(&value);
          for (int k = 0; k < 5000; ++k) InterlockedDecrement(&value);
          return 0;
        },
        nullptr, 0, nullptr);
  }
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  // Each thread adds 10000 and takes away 5000, so two of them leave 10000.
  EXPECT_EQ(value, 10000);
  EXPECT_EQ(InterlockedExchange(&value, 3), 10000);
  // The new value comes before the expected one: value is 3 as expected, so it becomes 5 and the
  // old 3 is returned.
  EXPECT_EQ(InterlockedCompareExchange(&value, 5, 3), 3);
  EXPECT_EQ(value, 5);
  for (HANDLE t : threads) CloseHandle(t);
}

TEST(CEventClass, LockWaitsForSet) {
  // The arguments are the initial state and then manual reset, the reverse of CreateEvent's order.
  CEvent ev(FALSE, TRUE);
  EXPECT_FALSE(ev.Lock(0));
  ev.SetEvent();
  EXPECT_TRUE(ev.Lock(0));
}
