// The message queue: capacity, refusal and retry, consumer choice, stopping,
// clearing, and a window consumer reached through a synchronous send.
#include "vt_tools/msg_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/base/systime.h"
#include "platform/com_init/coinit.h"
#include "tests/vt_tools/tracked_message.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a callback or window consumer saw.
struct Consumer {
  // Guards the vectors, which are filled on the thread that delivers and read by the test's
  // thread.
  std::mutex lock;
  std::vector<CObject*> offered;  // compared only: most are destroyed by the time a test looks
  std::vector<int> ids;
  std::vector<Clock::time_point> when;
  std::vector<DWORD> threads;
  // Atomic, like refuseAll, because tests set these without taking the lock, in one case while the
  // queue is already running.
  std::atomic<int> refuseFirst{0};  // refuse this many offers, then accept
  std::atomic<bool> refuseAll{false};
  // Manual-reset: once the first offer has arrived it stays signalled, so a test that waits later
  // does not miss it.
  CEvent firstOffer{FALSE, TRUE};

  // Zero refuses the message and non-zero accepts it. The offer is recorded before that decision,
  // so refusals appear in the vectors too. Messages must be TrackedMessage objects, since the cast
  // is unchecked.
  DWORD Offer(CObject* message) {
    std::lock_guard<std::mutex> guard(lock);
    offered.push_back(message);
    // The id is copied now, because an accepted message is destroyed after delivery and can no
    // longer be asked for it.
    ids.push_back(static_cast<TrackedMessage*>(message)->id());
    when.push_back(Clock::now());
    threads.push_back(GetCurrentThreadId());
    firstOffer.SetEvent();
    if (refuseAll) return 0;
    // With refuseFirst at 2, offers one and two return 0 and the third returns 1.
    if (refuseFirst > 0) {
      --refuseFirst;
      return 0;
    }
    return 1;
  }
  // Takes the lock itself, and std::mutex is not recursive: a test that already holds the guard
  // has to read the vectors directly instead of calling this.
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return offered.size();
  }
};

DWORD ConsumerCallback(DWORD_PTR userData, CObject* message) {
  return reinterpret_cast<Consumer*>(userData)->Offer(message);
}

// The queue passes the user data in wParam and the message object in lParam. The value returned
// here travels back through the synchronous send as the answer, accepted or refused.
LRESULT ConsumerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == VT_WM_MSGQ_DELIVER) {
    return reinterpret_cast<Consumer*>(wParam)->Offer(reinterpret_cast<CObject*>(lParam));
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LPCWSTR ConsumerClass() {
  // A window class name can be registered only once per process, so the static initialiser runs
  // the registration on the first call and later calls reuse its result.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = ConsumerWindowProc;
    wc.lpszClassName = u"MsgQConsumer";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return u"MsgQConsumer";
}

// Only the address is handed over, so a Consumer must outlive the queue that uses it. The tests
// therefore declare it before the queue.
DWORD_PTR Data(Consumer& consumer) { return reinterpret_cast<DWORD_PTR>(&consumer); }

}  // namespace

TEST(VT_CMsgQ, StartsNamedWithItsDefaultsAndRunning) {
  VT_CMsgQ queue;
  EXPECT_EQ(queue.GetName(), u"Default Que");
  EXPECT_EQ(queue.GetWorker().GetName(), u"VT_CMsgQ.SendeDatenInListe");
  EXPECT_TRUE(queue.IsRunning());
  EXPECT_TRUE(queue.EnsureRunning());
}

TEST(VT_CMsgQ, TheHundredAndFirstMessageIsDestroyedWhileTheConsumerRefuses) {
  DestroyCounter counter;
  counter.expected = 101;
  Consumer consumer;
  consumer.refuseAll = true;
  {
    VT_CMsgQ queue;
    queue.Configure(u"full", Data(consumer), &ConsumerCallback, nullptr, 100);
    // The capacity includes the head that is being offered and refused: 100 messages fit, and the
    // count below is still 100.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(queue.Put(new TrackedMessage(&counter, i))) << i;
    // Put takes over the message even when it refuses it: the object is destroyed inside the call,
    // so the caller must not delete it or use it again.
    EXPECT_FALSE(queue.Put(new TrackedMessage(&counter, 100)));
    EXPECT_EQ(counter.destroyed.load(), 1);
    EXPECT_EQ(queue.GetCount(), 100);
  }
  // One message was destroyed by the refused Put, and the other 100 went with the queue.
  EXPECT_EQ(counter.destroyed.load(), 101);
  // Only the head was ever offered: a refused message blocks those behind it.
  std::lock_guard<std::mutex> guard(consumer.lock);
  for (int id : consumer.ids) EXPECT_EQ(id, 0);
}

TEST(VT_CMsgQ, ARefusedMessageIsOfferedAgainAfterThePauseAndDestroyedOnceAccepted) {
  DestroyCounter counter;
  counter.expected = 1;
  Consumer consumer;
  consumer.refuseFirst = 2;
  VT_CMsgQ queue;
  queue.Configure(u"retry", Data(consumer), &ConsumerCallback, nullptr, 100);
  ASSERT_TRUE(queue.Put(new TrackedMessage(&counter, 7)));
  // Destruction follows acceptance, so once this wait ends all three offers have been recorded.
  ASSERT_TRUE(counter.WaitAll());
  std::lock_guard<std::mutex> guard(consumer.lock);
  ASSERT_EQ(consumer.offered.size(), 3u);
  // Equal addresses show that the same object is offered again, not a copy of it.
  EXPECT_EQ(consumer.offered[1], consumer.offered[0]);
  EXPECT_EQ(consumer.offered[2], consumer.offered[0]);
  for (int i = 1; i < 3; ++i) {
    auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(consumer.when[i] - consumer.when[i - 1]);
    // The lower bound shows that the queue pauses between offers and does not spin. The upper one
    // is wide so that a busy machine does not fail the test.
    EXPECT_GE(gap.count(), 10) << i;
    EXPECT_LT(gap.count(), 2000) << i;
  }
}

TEST(VT_CMsgQ, WithBothConsumersOnlyTheCallbackIsUsed) {
  DestroyCounter counter;
  counter.expected = 2;
  Consumer callback, window;
  WindowThread windowThread(ConsumerClass());
  VT_CMsgQ queue;
  queue.Configure(u"both", Data(callback), &ConsumerCallback, windowThread.hwnd(), 100);
  queue.Put(new TrackedMessage(&counter, 0));
  queue.Put(new TrackedMessage(&counter, 1));
  ASSERT_TRUE(counter.WaitAll());
  EXPECT_EQ(callback.Count(), 2u);
  EXPECT_EQ(window.Count(), 0u);
}

TEST(VT_CMsgQ, AWindowOnAnotherThreadGetsEachMessageInOrderOnItsOwnThread) {
  DestroyCounter counter;
  counter.expected = 3;
  Consumer consumer;
  consumer.refuseFirst = 1;
  WindowThread windowThread(ConsumerClass());
  VT_CMsgQ queue;
  queue.Configure(u"window", Data(consumer), nullptr, windowThread.hwnd(), 100);
  for (int i = 0; i < 3; ++i) queue.Put(new TrackedMessage(&counter, i));
  ASSERT_TRUE(counter.WaitAll());
  std::lock_guard<std::mutex> guard(consumer.lock);
  // Message 0 appears twice because its first offer is refused. It is retried before 1 and 2, so a
  // refusal does not change the order.
  EXPECT_EQ(consumer.ids, (std::vector<int>{0, 0, 1, 2}));
  // A send to a window runs its procedure on the thread that owns the window, even though the call
  // comes from the delivery thread.
  for (DWORD thread : consumer.threads) EXPECT_EQ(thread, windowThread.id());
}

TEST(VT_CMsgQ, WithoutAConsumerMessagesAreDestroyedUndelivered) {
  DestroyCounter counter;
  counter.expected = 5;
  // Not configured on purpose: the queue starts without a callback or a window, and still accepts
  // messages and disposes of them.
  VT_CMsgQ queue;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(queue.Put(new TrackedMessage(&counter, i)));
  EXPECT_TRUE(counter.WaitAll());
}

TEST(VT_CMsgQ, StopDestroysWaitingMessagesAndLaterOnesGoWithTheQueue) {
  DestroyCounter counter;
  counter.expected = 3;
  Consumer consumer;
  consumer.refuseAll = true;
  {
    VT_CMsgQ queue;
    queue.Configure(u"stop", Data(consumer), &ConsumerCallback, nullptr, 4);
    for (int i = 0; i < 3; ++i) queue.Put(new TrackedMessage(&counter, i));
    // Waits until the delivery has begun, so that Stop meets a running delivery with a refused
    // head and not an untouched list.
    ASSERT_TRUE(consumer.firstOffer.Lock(5000));
    // All three messages are gone when Stop returns, including the head that was being retried, so
    // the counter can be read without waiting.
    queue.Stop();
    EXPECT_EQ(counter.destroyed.load(), 3);
    EXPECT_FALSE(queue.IsRunning());
    // Still accepted up to the capacity, though nobody delivers them.
    for (int i = 3; i < 7; ++i) EXPECT_TRUE(queue.Put(new TrackedMessage(&counter, i))) << i;
    // Messages 3 to 6 fill the capacity of 4, so 7 is refused and destroyed at once, the fourth
    // destruction. The destructor then removes the remaining four, which makes 8.
    EXPECT_FALSE(queue.Put(new TrackedMessage(&counter, 7)));
    EXPECT_EQ(counter.destroyed.load(), 4);
  }
  EXPECT_EQ(counter.destroyed.load(), 8);
}

TEST(VT_CMsgQ, EnsureRunningDeliversWhatWasPutWhileStopped) {
  DestroyCounter counter;
  counter.expected = 3;
  Consumer consumer;
  VT_CMsgQ queue;
  queue.Configure(u"restart", Data(consumer), &ConsumerCallback, nullptr, 100);
  // While the queue is stopped, messages are stored but not offered, so the consumer's count is
  // still 0 before the restart.
  queue.Stop();
  queue.Put(new TrackedMessage(&counter, 0));
  queue.Put(new TrackedMessage(&counter, 1));
  EXPECT_EQ(consumer.Count(), 0u);
  EXPECT_TRUE(queue.EnsureRunning());
  queue.Put(new TrackedMessage(&counter, 2));  // the wake that starts the delivery
  ASSERT_TRUE(counter.WaitAll());
  EXPECT_EQ(consumer.Count(), 3u);
}

TEST(VT_CMsgQ, ClearDiscardsWaitingMessagesAndDeliversLaterOnes) {
  DestroyCounter counter;
  counter.expected = 2;
  Consumer consumer;
  consumer.refuseAll = true;
  VT_CMsgQ queue;
  queue.Configure(u"clear", Data(consumer), &ConsumerCallback, nullptr, 100);
  queue.Put(new TrackedMessage(&counter, 0));
  queue.Put(new TrackedMessage(&counter, 1));
  // The consumer refuses everything, so both messages are still in the queue. Clear destroys them
  // before it returns and leaves the queue running.
  queue.Clear();
  EXPECT_EQ(counter.destroyed.load(), 2);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_TRUE(queue.IsRunning());
  // Acceptance is switched on only after Clear. Earlier, the two messages could have been
  // delivered instead of discarded.
  consumer.refuseAll = false;
  // Two destructions already met the first target, so the event has to be reset before the target
  // rises to 3. Otherwise the wait below could end on the old signal.
  counter.done.ResetEvent();
  counter.expected = 3;
  queue.Put(new TrackedMessage(&counter, 2));
  EXPECT_TRUE(counter.WaitAll());
}

TEST(VT_CMsgQ, CapacityZeroRefusesEveryMessage) {
  DestroyCounter counter;
  VT_CMsgQ queue;
  queue.Configure(u"zero", 0, nullptr, nullptr, 0);
  // Ownership passes to Put here as well: each refused message is destroyed within the call.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(queue.Put(new TrackedMessage(&counter, i)));
  EXPECT_EQ(counter.destroyed.load(), 3);
}

TEST(VT_CMsgQ, StoppingFromTheConsumerWindowsOwnThreadDoesNotDeadlock) {
  DestroyCounter counter;
  counter.expected = 1;
  Consumer consumer;
  consumer.refuseAll = true;
  // The window belongs to the test's own thread, so the delivery thread's sends are answered only
  // when this thread looks at its messages.
  HWND mine = CreateWindowEx(0, ConsumerClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(mine, nullptr);
  DWORD previousDelay = vt_test::SetQueueRetryDelay(0);  // the delivery thread is nearly always in its send
  {
    VT_CMsgQ queue;
    queue.Configure(u"self", Data(consumer), nullptr, mine, 100);
    queue.Put(new TrackedMessage(&counter, 0));
    // Handle the first send here, as this thread's message loop would.
    while (consumer.Count() == 0) {
      // Wakes for a sent message or after 50 ms. PeekMessage then lets the pending send reach the
      // window procedure, even though it removes nothing from the message queue.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE);
      MSG msg;
      PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    // The next offer is now waiting for this thread, inside the delivery thread's send.
    ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_SENDMESSAGE), WAIT_OBJECT_0);
    // The delivery thread is blocked in a send that only this thread can answer. If Stop merely
    // waited for that thread to end, each would wait for the other, so sent messages have to be
    // handled during the wait. The second recorded offer shows that this happened.
    queue.Stop();
    EXPECT_EQ(counter.destroyed.load(), 1);
    EXPECT_GE(consumer.Count(), 2u);
  }
  vt_test::SetQueueRetryDelay(previousDelay);
  DestroyWindow(mine);
}

TEST(VT_CMsgQ, WithoutCOMTheDeliveryThreadEndsAndMessagesOnlyAccumulate) {
  // Set before the queue is constructed, because the constructor already starts the delivery
  // thread. The setting is put back only after the queue is gone.
  platform_test::SetCoInitializeFailure(E_FAIL);
  DestroyCounter counter;
  Consumer consumer;
  {
    VT_CMsgQ queue;
    queue.Configure(u"nocom", Data(consumer), &ConsumerCallback, nullptr, 2);
    // A thread handle becomes signalled when the thread ends, so the exit code read afterwards is
    // final.
    ASSERT_EQ(WaitForSingleObject(queue.GetWorker().GetHandle(), 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(queue.GetWorker().GetHandle(), &code));
    EXPECT_EQ(code, 255u);
    EXPECT_TRUE(queue.Put(new TrackedMessage(&counter, 0)));
    EXPECT_TRUE(queue.Put(new TrackedMessage(&counter, 1)));
    EXPECT_FALSE(queue.Put(new TrackedMessage(&counter, 2)));
  }
  platform_test::SetCoInitializeFailure(S_OK);
  EXPECT_EQ(consumer.Count(), 0u);
  // The third message was destroyed by the refused Put at capacity 2, and the two stored ones by
  // the destructor.
  EXPECT_EQ(counter.destroyed.load(), 3);
}

namespace {

// A consumer that stops, clears or destroys its own queue from inside the
// delivery, then accepts the message.
enum class SelfAction { kStop, kClear, kDestroy };

struct SelfStopper {
  VT_CMsgQ* queue = nullptr;
  SelfAction action = SelfAction::kStop;
  std::atomic<int> offers{0};
  // Starts as true, so the stop case passes only if the callback really ran and found no thread.
  std::atomic<bool> threadAfter{true};
  CEvent acted{FALSE, TRUE};
  // Auto-reset, unlike acted: a successful wait consumes the signal, so it can be used to wait for
  // one further offer.
  CEvent offered{FALSE, FALSE};

  DWORD Offer() {
    // Only the first offer performs the action. Later ones just accept, which shows whether the
    // queue works again afterwards.
    if (++offers == 1) {
      switch (action) {
        case SelfAction::kStop: queue->Stop(); break;
        case SelfAction::kClear: queue->Clear(); break;
        case SelfAction::kDestroy: delete queue; break;
      }
      // After kDestroy the pointer dangles, so the queue is not touched again. For the other two
      // actions this records whether the worker still has a thread once the call has returned.
      if (action != SelfAction::kDestroy) threadAfter = queue->GetWorker().HasThread() != FALSE;
      // Signalled only after the action has returned, so a timeout in the test means that the
      // queue blocked on its own thread.
      acted.SetEvent();
    }
    offered.SetEvent();
    return 1;
  }
};

DWORD SelfStopperCallback(DWORD_PTR userData, CObject*) { return reinterpret_cast<SelfStopper*>(userData)->Offer(); }

LRESULT SelfStopperWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == VT_WM_MSGQ_DELIVER) return reinterpret_cast<SelfStopper*>(wParam)->Offer();
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(VT_CMsgQ, StoppingClearingOrDestroyingFromTheCallbackFinishesAndTheQueueStartsAgain) {
  const struct {
    const char* name;
    SelfAction action;
    bool threadAfter;
  } cases[] = {{"Stop", SelfAction::kStop, false},
               {"Clear", SelfAction::kClear, true},
               {"destructor", SelfAction::kDestroy, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DestroyCounter counter;
    counter.expected = 3;
    SelfStopper stopper;
    stopper.action = c.action;
    stopper.queue = new VT_CMsgQ;
    stopper.queue->Configure(u"self", reinterpret_cast<DWORD_PTR>(&stopper), &SelfStopperCallback, nullptr, 100);
    for (int i = 0; i < 3; ++i) stopper.queue->Put(new TrackedMessage(&counter, i));
    ASSERT_TRUE(stopper.acted.Lock(5000)) << "the delivery thread hangs in its own stop";
    // The one in delivery and the two behind it: all destroyed, none delivered again.
    EXPECT_TRUE(counter.WaitAll());
    // Still one offer, even after Clear, where delivery goes on: the two messages behind the first
    // were discarded and not delivered.
    EXPECT_EQ(stopper.offers.load(), 1);
    // The callback has already deleted this queue, so the steps below would use it after its
    // destruction and delete it twice.
    if (c.action == SelfAction::kDestroy) continue;
    EXPECT_EQ(stopper.threadAfter.load(), c.threadAfter);
    // Running again, it delivers what comes next.
    EXPECT_TRUE(stopper.queue->EnsureRunning());
    // The first offer left this event signalled. Without the reset the wait below would end before
    // message 9 had been delivered.
    stopper.offered.ResetEvent();
    EXPECT_TRUE(stopper.queue->Put(new TrackedMessage(&counter, 9)));
    EXPECT_TRUE(stopper.offered.Lock(5000));
    EXPECT_EQ(stopper.offers.load(), 2);
    delete stopper.queue;
    EXPECT_EQ(counter.destroyed.load(), 4);
  }
}

// Here the handler runs on the window's thread while the delivery thread is blocked in its send,
// waiting for that handler to return. Stop must therefore not wait for the delivery thread to
// finish first.
TEST(VT_CMsgQ, StoppingFromTheConsumerWindowsHandlerFinishes) {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = SelfStopperWindowProc;
    wc.lpszClassName = u"MsgQSelfStopper";
    return RegisterClass(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  WindowThread consumer(u"MsgQSelfStopper");
  DestroyCounter counter;
  counter.expected = 2;
  SelfStopper stopper;
  VT_CMsgQ queue;
  // The handler uses this pointer on the first offer, so it has to be set before anything is put
  // into the queue.
  stopper.queue = &queue;
  queue.Configure(u"window", reinterpret_cast<DWORD_PTR>(&stopper), nullptr, consumer.hwnd(), 100);
  queue.Put(new TrackedMessage(&counter, 0));
  queue.Put(new TrackedMessage(&counter, 1));
  ASSERT_TRUE(stopper.acted.Lock(5000)) << "the handler and the delivery thread wait for each other";
  EXPECT_TRUE(counter.WaitAll());
  EXPECT_FALSE(stopper.threadAfter.load());
  EXPECT_EQ(stopper.offers.load(), 1);
}
