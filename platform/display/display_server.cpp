/*
 * Runs a display on a detached thread of its own and lets the rest of the process reach it through
 * one global pointer. Window changes and bells arrive from other threads as atomic flags followed
 * by a wake; the loop in Run turns them into Present and Bell calls between waits for input. Input
 * takes the opposite way, from the display through the InputSink methods straight to the routing
 * functions. The state under mutex_ carries the handshakes of Start and Stop with that thread.
 */
#include "platform/display/display_server.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/display/desktop.h"
#include "platform/windows/display_link.h"

namespace display {
namespace {

class Server : public display_link::Listener, public InputSink {
 public:
  explicit Server(std::unique_ptr<Display> d) : display_(std::move(d)) {}

  bool Start(std::string* error) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::thread([this] { Run(); }).detach();
    started_.wait(lock, [&] { return state_ != State::kStarting; });
    // Run writes the state and the error text under one lock, so once the state has left kStarting
    // the text is complete.
    if (state_ != State::kRunning && error != nullptr) *error = openError_;
    return state_ == State::kRunning;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A second call, even while the first still waits, returns here at once.
      if (state_ != State::kRunning) return;
      state_ = State::kStopping;
    }
    display_->Wake();
    std::unique_lock<std::mutex> lock(mutex_);
    started_.wait_for(lock, std::chrono::seconds(1), [&] { return state_ == State::kStopped; });
  }

  Display* display() { return display_.get(); }

  // display_link::Listener: any thread.
  void WindowsChanged() override {
    // The flag must be set before the wake: the other way round the loop could wake, find nothing
    // to do and sleep again with the change pending.
    dirty_ = true;
    display_->Wake();
  }
  void Bell() override {
    bell_ = true;
    display_->Wake();
  }

  // InputSink: any thread.
  void Key(UINT vk, bool down) override { display_link::RouteKey(vk, down); }
  void Char(WCHAR ch) override { display_link::RouteChar(ch); }
  void Mouse(POINT p, bool down) override { display_link::RouteMouse(p, down); }
  void Close() override { display_link::RouteClose(); }
  void Resized(SIZE pixels) override {
    display_link::SetScreenSize(pixels);
    dirty_ = true;
  }
  void Redraw() override { dirty_ = true; }

 private:
  // Start-up leads from kStarting to kRunning or kFailed. Only a running server moves on to
  // kStopping, set by Stop, and then to kStopped, set by Run.
  enum class State { kStarting, kRunning, kFailed, kStopping, kStopped };

  void Run() {
    std::string error;
    bool ok = display_->Open(this, &error);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = ok ? State::kRunning : State::kFailed;
      openError_ = error;
    }
    if (ok) {
      display_link::SetScreenSize(display_->ScreenSize());
      display_link::SetListener(this);
    }
    started_.notify_all();
    if (!ok) return;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == State::kStopping) break;
      }
      // Clearing the flag before composing keeps a change that arrives during Present for the next
      // pass. The exchange must also stay the left operand: a display that wants no frames would
      // otherwise leave the flag set and the loop would spin with a timeout of 0.
      if (dirty_.exchange(false) && display_->WantsFrames()) Compose();
      if (bell_.exchange(false)) display_->Bell();
      display_->WaitForInput(dirty_ ? 0 : 200);
    }
    display_link::SetListener(nullptr);
    display_->Close();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = State::kStopped;
    }
    started_.notify_all();
  }

  void Compose() { display_->Present(SnapshotFrame()); }

  std::unique_ptr<Display> display_;
  std::mutex mutex_;
  std::condition_variable started_;
  State state_ = State::kStarting;
  std::string openError_;
  std::atomic<bool> dirty_{true};
  std::atomic<bool> bell_{false};
};

std::mutex g_mutex;
Server* g_server = nullptr;  // never deleted: its thread may outlive main

}  // namespace

// g_mutex is held until the display has opened, so a display's Open must not call the query
// functions below: they would wait for the lock while Start waits for Open.
bool StartServer(std::unique_ptr<Display> d, std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // StopServer leaves the pointer set, so a process gets one successful start.
  if (g_server != nullptr) {
    if (error != nullptr) *error = "a display is already running";
    return false;
  }
  auto* server = new Server(std::move(d));
  if (!server->Start(error)) return false;  // the failed server is left: its thread has ended
  g_server = server;
  // At exit this runs after the destructors of everything created after the
  // display started (the program's singletons, which may still destroy
  // windows), and gives the display back before the process ends.
  static bool registered = (std::atexit([] { StopServer(); }), true);
  (void)registered;
  return true;
}

bool ServerRunning() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_server != nullptr;
}

Display* CurrentDisplay() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_server != nullptr ? g_server->display() : nullptr;
}

InputSink* ServerInput() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_server;
}

void StopServer() {
  Server* server;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    server = g_server;
  }
  // Called without g_mutex, since Stop may wait a second and would block the queries meanwhile.
  if (server != nullptr) server->Stop();
}

}  // namespace display
