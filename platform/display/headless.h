// The headless display: shows nothing and reads no device. Input comes only
// from the testing interface (headless_testing.h), through the same InputSink
// a real display feeds.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/display/display.h"

namespace display {

class HeadlessDisplay : public Display {
 public:
  const char* Name() const override { return "headless"; }
  bool Open(InputSink* input, std::string* error) override;
  SIZE ScreenSize() const override { return SIZE{640, 480}; }
  bool WantsFrames() const override { return false; }
  void Present(const Frame&) override {}
  void WaitForInput(int timeoutMs) override;
  void Wake() override;
  void Close() override {}
  void Bell() override;

  InputSink* input() const { return input_; }
  // Bells rung so far; waits up to `timeoutMs` for there to be `count`.
  int WaitForBells(int count, int timeoutMs);

 private:
  InputSink* input_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  int bells_ = 0;
};

std::unique_ptr<Display> MakeHeadlessDisplay();

}  // namespace display
