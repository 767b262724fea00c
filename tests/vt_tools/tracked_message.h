// Message objects for queue tests that report their destruction, and a
// thread that owns one window and pumps its messages.
#pragma once

#include <atomic>

#include "platform/base/afxmt.h"
#include "platform/objects/cobject.h"
#include "platform/windows/winuser.h"

// Counts destroyed messages; `done` is set once `expected` have gone.
struct DestroyCounter {
  std::atomic<int> destroyed{0};
  int expected = 0;
  CEvent done{FALSE, TRUE};
  bool WaitAll(DWORD timeout = 5000) { return done.Lock(timeout) != FALSE; }
};

class TrackedMessage : public CObject {
 public:
  TrackedMessage(DestroyCounter* counter, int id) : counter_(counter), id_(id) {}
  ~TrackedMessage() override {
    if (++counter_->destroyed == counter_->expected) counter_->done.SetEvent();
  }
  int id() const { return id_; }

 private:
  DestroyCounter* counter_;
  int id_;
};

// A thread with one window of class `className` and a message loop; the
// destructor ends the loop and destroys the window on its own thread.
class WindowThread {
 public:
  explicit WindowThread(LPCWSTR className) : className_(className) {
    thread_ = CreateThread(nullptr, 0, &Main, this, 0, &id_);
    ready_.Lock();
  }
  ~WindowThread() {
    PostThreadMessage(id_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  HWND hwnd() const { return hwnd_; }
  DWORD id() const { return id_; }

 private:
  static DWORD Main(LPVOID p) {
    auto* self = static_cast<WindowThread*>(p);
    self->hwnd_ = CreateWindowEx(0, self->className_, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    self->ready_.SetEvent();
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    DestroyWindow(self->hwnd_);
    return 0;
  }

  LPCWSTR className_;
  HWND hwnd_ = nullptr;
  DWORD id_ = 0;
  HANDLE thread_ = nullptr;
  CEvent ready_;
};
