// Per-thread message queues (private to the window system).
//
// A thread gets its queue on first use. Incoming sent messages, posted
// messages (input included, in arrival order), the quit request, paint and
// timers are retrieved in that order of priority. Lock order: the window
// system lock before a queue's lock; two queue locks are never held together.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/windows/winuser.h"

namespace queue {

struct SentMessage;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  TIMERPROC proc;
  std::chrono::steady_clock::time_point due;
};

struct FocusChange {
  HWND from;
  HWND to;
};

struct Queue {
  DWORD thread = 0;
  std::mutex mutex;
  std::condition_variable wake;
  // Guarded by `mutex`:
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool alive = true;
  uint64_t postedSerial = 0;     // posts accepted so far
  uint64_t retrievedSerial = 0;  // posts taken out so far
  bool paintHint = false;        // a window of this thread was invalidated
  std::condition_variable progress;  // retrievedSerial moved

  // The focus window as other threads may read it (the testing interface).
  std::atomic<HWND> publishedFocus{nullptr};

  // Owned by the thread itself (no lock):
  HWND focus = nullptr;
  bool focusAnnounced = true;  // `focus` has had its WM_SETFOCUS
  HWND active = nullptr;
  HWND capture = nullptr;
  BYTE keys[256] = {};
  std::vector<FocusChange> focusChanges;
  int sendDepth = 0;
  MSG last{};
};
using QueuePtr = std::shared_ptr<Queue>;

// Posted by another thread to make a window of this thread the active one.
constexpr UINT kActivateRequest = 0x7FFF0002u;

QueuePtr EnsureQueue();                 // the calling thread's
QueuePtr Find(DWORD thread);            // null when that thread has none
void WakeThread(DWORD thread);          // makes a waiting GetMessage look again
bool Post(DWORD thread, const MSG& msg);
void DropWindowTimers(DWORD thread, HWND hwnd);
// Handles every sent message waiting for the calling thread.
void ProcessSent(const QueuePtr& q);

}  // namespace queue
