/*
 * Implements the waits of a display without a device: Wake ends WaitForInput through a flag, and
 * Bell advances a count that WaitForBells can await.
 */
#include "platform/display/headless.h"

namespace display {

bool HeadlessDisplay::Open(InputSink* input, std::string*) {
  input_ = input;
  return true;
}

void HeadlessDisplay::WaitForInput(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return woken_; });
  // A wake sent before the wait began still ends it, once; several wakes in between count as one.
  woken_ = false;
}

void HeadlessDisplay::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void HeadlessDisplay::Bell() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++bells_;
  }
  // Input loop and bell waiters share this condition, so all are woken and each checks its own
  // predicate.
  wake_.notify_all();
}

int HeadlessDisplay::WaitForBells(int count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return bells_ >= count; });
  return bells_;
}

std::unique_ptr<Display> MakeHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

}  // namespace display
