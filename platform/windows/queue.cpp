// Message queues: posting, sending (also across threads), retrieval, timers.
#include "platform/windows/queue.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "platform/base/handles.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"
#include "platform/base/winerror.h"
#include "platform/windows/display_link.h"
#include "platform/windows/foreign_windows.h"
#include "platform/windows/wm_internal.h"

// Gives threads their own message queues and carries messages between them. EnsureQueue makes the
// calling thread's queue on first need and registers it by thread id, where Post and SendMessage
// find it; a thread-local holder takes it down when the thread ends. Retrieval runs sent messages
// first, then offers posted ones, the quit flag, a window to paint and a due timer, in that order.
// The last three are built from state at that moment rather than queued. Sent messages are handled
// with the queue mutex released.
void wm_internal_DropThreadWindows(DWORD thread);
namespace queue { struct Queue; }
void wm_internal_AddressInput(const std::shared_ptr<queue::Queue>& q, MSG* m);

namespace queue {

// Held by shared pointer from both the waiting sender and the target's side, so it lasts until
// both have finished with it.
struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  QueuePtr sender;
  LRESULT result = 0;
  bool done = false;  // guarded by sender->mutex
};

namespace {

using Clock = std::chrono::steady_clock;

struct Registry {
  std::mutex mutex;
  std::unordered_map<DWORD, QueuePtr> queues;
};
Registry& R() {
  static Registry* r = new Registry;  // outlives static destruction
  return *r;
}

// A marker posted by WaitUntilProcessed: taken out by retrieval itself.
constexpr UINT kSyncMarker = 0x7FFF0001u;
// Lives on the waiter's stack, so nobody may touch it once WaitUntilProcessed has returned. Where
// both are held, the queue's mutex is taken before this one.
struct SyncMarker {
  std::mutex mutex;
  std::condition_variable cv;
  bool reached = false;
};

// Wakes the sender through its own queue. Both fields change under the mutex that SendMessage
// holds while testing done, so the wake-up cannot fall between its test and its wait.
void Complete(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
  {
    std::lock_guard<std::mutex> lock(sm->sender->mutex);
    sm->result = result;
    sm->done = true;
  }
  sm->sender->wake.notify_all();
}

// Ends the queue when its thread ends: waiting senders are released, and the
// thread's windows disappear.
struct Holder {
  QueuePtr q;
  ~Holder() {
    if (q == nullptr) return;
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      // Set in the same locked step that empties sent: a SendMessage racing with the end of the
      // thread either sees alive false and gives up, or has its message in pending, where it is
      // completed with 0.
      q->alive = false;
      pending.swap(q->sent);
    }
    for (auto& sm : pending) Complete(sm, 0);
    {
      std::lock_guard<std::mutex> lock(R().mutex);
      R().queues.erase(q->thread);
    }
    wm_internal_DropThreadWindows(q->thread);
  }
};
thread_local Holder t_holder;

bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
  // The marker passes every filter; otherwise a thread retrieving with a narrow filter would leave
  // the waiter to time out.
  if (m.message == kSyncMarker) return true;
  if (filter != nullptr && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

// Runs when a message is removed, not when the key moves, so GetKeyState agrees with the messages
// the thread has already taken. Bit 0x80 means down.
void UpdateKeyState(Queue& q, const MSG& m) {
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) q.keys[m.wParam & 0xFF] |= 0x80;
  if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) q.keys[m.wParam & 0xFF] &= ~0x80;
  if (m.message == WM_LBUTTONDOWN) q.keys[VK_LBUTTON] |= 0x80;
  if (m.message == WM_LBUTTONUP) q.keys[VK_LBUTTON] &= ~0x80;
}

// One attempt to take a message. Returns true with `out` filled.
bool TryRetrieve(const QueuePtr& q, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  ProcessSent(q);
  {
    std::unique_lock<std::mutex> lock(q->mutex);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      // Gives a keyboard message its window before the filter looks at it. The change is made in
      // the queue, so a message that is only peeked at keeps that address.
      wm_internal_AddressInput(q, &*it);
      if (!Matches(*it, filter, min, max)) continue;
      if (it->message == kSyncMarker) {
        // Signalled under the queue lock: a waiter that timed out takes the
        // queue lock before it lets the marker go.
        auto* marker = reinterpret_cast<SyncMarker*>(it->lParam);
        q->posted.erase(it);
        {
          std::lock_guard<std::mutex> l(marker->mutex);
          marker->reached = true;
          marker->cv.notify_all();
        }
        lock.unlock();
        return TryRetrieve(q, out, filter, min, max, remove);
      }
      *out = *it;
      if (remove) {
        q->posted.erase(it);
        UpdateKeyState(*q, *out);
      }
      return true;
    }
    // Reached only when no posted message passes the filter, so those come out before WM_QUIT. The
    // filter does not apply to the quit itself, and removal clears the flag, so it is delivered
    // once.
    if (q->quit) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, GetTickCount(), {0, 0}};
      if (remove) q->quit = false;
      return true;
    }
  }
  bool paintFilterOk = (min == 0 && max == 0) || (WM_PAINT >= min && WM_PAINT <= max);
  if (paintFilterOk) {
    // Called without the queue lock, since it takes the window lock. Retrieval does not use the
    // paint up: it is offered again until BeginPaint or ValidateRect clears the mark.
    HWND p = wm::NextPaintWindow(q->thread);
    if (p != nullptr && (filter == nullptr || p == filter || IsChild(filter, p))) {
      *out = MSG{p, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
      return true;
    }
    if (p == nullptr) {
      std::lock_guard<std::mutex> lock(q->mutex);
      q->paintHint = false;
    }
  }
  bool timerFilterOk = (min == 0 && max == 0) || (WM_TIMER >= min && WM_TIMER <= max);
  if (timerFilterOk) {
    std::lock_guard<std::mutex> lock(q->mutex);
    auto now = Clock::now();
    for (auto& t : q->timers) {
      // With a period of 100 ms, a timer due at 1000 but taken at 1350 is next due at 1450.
      if (t.due > now) continue;
      if (filter != nullptr && t.hwnd != filter) continue;
      *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), GetTickCount(), {0, 0}};
      // A late timer fires once, not once per missed period.
      if (remove) t.due = now + std::chrono::milliseconds(t.period);
      return true;
    }
  }
  return false;
}

void WaitForInput(const QueuePtr& q) {
  std::unique_lock<std::mutex> lock(q->mutex);
  // Tested again under the lock, so input that arrived after TryRetrieve gave up is not slept
  // through.
  if (!q->sent.empty() || !q->posted.empty() || q->quit || q->paintHint) return;
  auto next = Clock::time_point::max();
  for (auto& t : q->timers) next = std::min(next, t.due);
  if (next == Clock::time_point::max()) q->wake.wait(lock);
  else q->wake.wait_until(lock, next);
}

bool HasInput(const QueuePtr& q) {
  std::lock_guard<std::mutex> lock(q->mutex);
  if (!q->sent.empty() || !q->posted.empty() || q->quit || q->paintHint) return true;
  auto now = Clock::now();
  for (auto& t : q->timers)
    if (t.due <= now) return true;
  return false;
}

}  // namespace

QueuePtr EnsureQueue() {
  if (t_holder.q == nullptr) {
    auto q = std::make_shared<Queue>();
    q->thread = GetCurrentThreadId();
    {
      std::lock_guard<std::mutex> lock(R().mutex);
      R().queues[q->thread] = q;
    }
    t_holder.q = q;
  }
  return t_holder.q;
}

QueuePtr Find(DWORD thread) {
  std::lock_guard<std::mutex> lock(R().mutex);
  auto it = R().queues.find(thread);
  return it == R().queues.end() ? nullptr : it->second;
}

// Sets paintHint as well as waking, because invalidation puts nothing in the queue and
// WaitForInput would see no reason to return.
void WakeThread(DWORD thread) {
  if (QueuePtr q = Find(thread)) {
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      q->paintHint = true;
    }
    q->wake.notify_all();
  }
}

bool Post(DWORD thread, const MSG& msg) {
  QueuePtr q = Find(thread);
  if (q == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (!q->alive) return false;
    q->posted.push_back(msg);
  }
  q->wake.notify_all();
  return true;
}

void DropWindowTimers(DWORD thread, HWND hwnd) {
  if (QueuePtr q = Find(thread)) {
    std::lock_guard<std::mutex> lock(q->mutex);
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
  }
}

void ProcessSent(const QueuePtr& q) {
  // Takes one message per pass and calls the procedure unlocked, as it may send, post or retrieve
  // and so come back here for the next one.
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      if (q->sent.empty()) return;
      sm = q->sent.front();
      q->sent.pop_front();
    }
    LRESULT r = 0;
    if (IsWindow(sm->hwnd)) {
      // A depth, not a flag: a handler that waits in SendMessage can be given another sent
      // message, which makes it 2.
      ++q->sendDepth;
      r = wm::CallProc(sm->hwnd, sm->message, sm->wParam, sm->lParam);
      --q->sendDepth;
    }
    Complete(sm, r);
  }
}

}  // namespace queue

using namespace queue;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  wm::WndPtr w = wm::Get(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  QueuePtr me = EnsureQueue();
  if (w->thread == me->thread) return wm::CallProc(hwnd, message, wParam, lParam);
  QueuePtr target = Find(w->thread);
  if (target == nullptr) return 0;
  auto sm = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam, me});
  {
    std::lock_guard<std::mutex> lock(target->mutex);
    // Checked under the same lock as the push, so no message lands in a queue that has already
    // been emptied for good.
    if (!target->alive) return 0;
    target->sent.push_back(sm);
  }
  target->wake.notify_all();
  // While waiting, this thread still answers messages sent to it, so two
  // threads sending to each other never deadlock.
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(me->mutex);
      me->wake.wait(lock, [&] { return sm->done || !me->sent.empty(); });
      if (sm->done) return sm->result;
    }
    ProcessSent(me);
  }
}

// A null window makes it a thread message for the caller's own queue. Handles of other processes
// are passed on before the local lookup, which knows only this process's windows.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == nullptr) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
  if (IsForeignWindowHandle(hwnd)) return wm::PostForeignMessage(hwnd, message, wParam, lParam);
  wm::WndPtr w = wm::Get(hwnd, false);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Post(w->thread, MSG{hwnd, message, wParam, lParam, GetTickCount(), {0, 0}}) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Post(threadId, MSG{nullptr, message, wParam, lParam, GetTickCount(), {0, 0}})) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// Raises a flag instead of posting, so even messages posted later can come out before WM_QUIT. A
// second call before it is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
  QueuePtr q = EnsureQueue();
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    q->quit = true;
    q->quitCode = exitCode;
  }
  q->wake.notify_all();
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) return -1;
  QueuePtr q = EnsureQueue();
  while (!TryRetrieve(q, msg, hwnd, filterMin, filterMax, true)) WaitForInput(q);
  q->last = *msg;
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (msg == nullptr) return FALSE;
  QueuePtr q = EnsureQueue();
  if (!TryRetrieve(q, msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0)) return FALSE;
  if (remove & PM_REMOVE) q->last = *msg;
  return TRUE;
}

BOOL WaitMessage() {
  QueuePtr q = EnsureQueue();
  ProcessSent(q);
  if (!HasInput(q)) WaitForInput(q);
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN) return FALSE;
  QueuePtr q = EnsureQueue();
  UINT vk = static_cast<UINT>(msg->wParam);
  bool shift = (q->keys[VK_SHIFT] & 0x80) != 0;
  bool control = (q->keys[VK_CONTROL] & 0x80) != 0;
  WCHAR ch = 0;
  // These keys have the same value as key code and as character. For letters, A (65) gives 97, the
  // small a; with shift it stays 65, and with control it becomes 1.
  if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE) ch = static_cast<WCHAR>(vk);
  else if (vk >= 'A' && vk <= 'Z') ch = control ? static_cast<WCHAR>(vk - 'A' + 1) : static_cast<WCHAR>(shift ? vk : vk + 32);
  else if (vk >= '0' && vk <= '9' && !control) ch = static_cast<WCHAR>(vk);
  if (ch == 0) return FALSE;
  // The character comes next, before anything posted later.
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    q->posted.push_front(MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
  }
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // The timer may have been killed since the message was taken.
    QueuePtr q = EnsureQueue();
    bool alive;
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      alive = std::any_of(q->timers.begin(), q->timers.end(),
                          [&](const Timer& t) { return t.hwnd == msg->hwnd && t.id == msg->wParam; });
    }
    if (alive) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  // Handled here and kept from the window procedure. RouteMouse posts it ahead of the click, so
  // activation runs on the window's own thread before the button message.
  if (msg->message == kActivateRequest) {
    SetActiveWindow(msg->hwnd);
    return 0;
  }
  wm::WndPtr w = wm::Get(msg->hwnd, false);
  if (w == nullptr || w->thread != GetCurrentThreadId()) return 0;
  LRESULT r = wm::CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A window that ignored WM_PAINT would get it for ever.
  if (msg->message == WM_PAINT) ValidateRect(msg->hwnd, nullptr);
  return r;
}

BOOL InSendMessage() { return EnsureQueue()->sendDepth > 0 ? TRUE : FALSE; }
DWORD GetMessagePos() { return 0; }
LONG GetMessageTime() { return static_cast<LONG>(EnsureQueue()->last.time); }
SHORT GetKeyState(int vk) { return (EnsureQueue()->keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0; }
SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD) {
  QueuePtr q = EnsureQueue();
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // Queue input is reported as the index after the last handle, so 2 handles give WAIT_OBJECT_0
    // + 2. It is tested first and wins over a handle signalled at the same time.
    if (HasInput(q)) return WAIT_OBJECT_0 + count;
    if (count > 0) {
      DWORD r = WaitForMultipleObjects(count, handles, waitAll, 0);
      if (r != WAIT_TIMEOUT) return r;
    }
    if (milliseconds != INFINITE && Clock::now() >= deadline) return WAIT_TIMEOUT;
    // Kernel objects and the queue have separate wake-ups; look at both often.
    std::unique_lock<std::mutex> lock(q->mutex);
    // The 5 ms limit bounds how late a signalled handle is noticed. Without handles 50 ms will do,
    // since posts wake the wait and only due timers depend on the interval.
    q->wake.wait_for(lock, std::chrono::milliseconds(count > 0 ? 5 : 50));
  }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  static std::atomic<UINT_PTR> nextThreadTimer{0x100};
  DWORD thread = GetCurrentThreadId();
  if (hwnd != nullptr) {
    wm::WndPtr w = wm::Get(hwnd, false);
    if (w == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    thread = w->thread;
  } else {
    // Thread timer ids are unique in the process, so one map can find any thread's timer.
    id = nextThreadTimer++;
    EnsureQueue();
  }
  QueuePtr q = Find(thread);
  if (q == nullptr) return 0;
  elapse = std::max<UINT>(elapse, 10);
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    // Setting a timer again with the same window and id replaces it and starts its period anew.
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    q->timers.push_back(Timer{hwnd, id, elapse, proc, Clock::now() + std::chrono::milliseconds(elapse)});
  }
  // The owner may be asleep until a later timer, or with no limit, and has to work out the nearest
  // due time again.
  q->wake.notify_all();
  return hwnd != nullptr ? (id != 0 ? id : 1) : id;
}

// Retrieval builds timer messages on demand, so a killed timer produces no more of them. A thread
// timer, set with a null window, is looked up only in the calling thread's queue.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  DWORD thread = GetCurrentThreadId();
  if (hwnd != nullptr) {
    wm::WndPtr w = wm::Get(hwnd);
    if (w == nullptr) return FALSE;
    thread = w->thread;
  }
  QueuePtr q = Find(thread);
  if (q == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(q->mutex);
  size_t removed = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return removed > 0 ? TRUE : FALSE;
}

namespace display_link {

// Posts a marker behind the messages already queued. True means the thread came back to retrieval
// and found no earlier message that its filter accepts; false means a time-out or a thread without
// a live queue.
bool WaitUntilProcessed(DWORD thread, int timeoutMs) {
  SyncMarker marker;
  if (!Post(thread, MSG{nullptr, kSyncMarker, 0, reinterpret_cast<LPARAM>(&marker), 0, {0, 0}})) return false;
  std::unique_lock<std::mutex> lock(marker.mutex);
  if (marker.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return marker.reached; })) return true;
  // Not reached: take the marker back so nobody touches it after we return.
  lock.unlock();
  // The marker's mutex is released by now: retrieval locks the queue and then the marker, and
  // taking them the other way round could deadlock.
  if (QueuePtr q = Find(thread)) {
    std::lock_guard<std::mutex> ql(q->mutex);
    std::erase_if(q->posted, [&](const MSG& m) {
      return m.message == kSyncMarker && m.lParam == reinterpret_cast<LPARAM>(&marker);
    });
  }
  // The retrieval may have reached it between the time-out and the removal.
  std::lock_guard<std::mutex> relock(marker.mutex);
  return marker.reached;
}

}  // namespace display_link

// Reads an atomic value, so another thread can ask without the queue lock; null for a thread
// without a queue.
HWND display_link::FocusOfThread(DWORD thread) {
  QueuePtr q = Find(thread);
  return q != nullptr ? q->publishedFocus.load() : nullptr;
}
