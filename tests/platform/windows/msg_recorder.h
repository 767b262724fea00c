// Message-sequence recorder: subclasses windows, logs the messages of
// interest with their parameters, and compares the log with an expected list,
// printing both sequences whole on a mismatch.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows/winuser.h"

struct RecordedMsg {
  HWND hwnd;
  UINT message;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool checkParams = true;  // compare wParam/lParam
  bool operator==(const RecordedMsg& o) const {
    return hwnd == o.hwnd && message == o.message &&
           (!checkParams || !o.checkParams || (wParam == o.wParam && lParam == o.lParam));
  }
};

class MsgRecorder {
 public:
  static MsgRecorder& Instance() {
    static MsgRecorder r;
    return r;
  }
  // Starts recording `messages` (all when empty) for `hwnd`.
  void Watch(HWND hwnd, std::set<UINT> messages = {}) {
    std::lock_guard<std::mutex> l(mutex_);
    watched_[hwnd] = Entry{reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC)), std::move(messages)};
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
  }
  void Clear() {
    std::lock_guard<std::mutex> l(mutex_);
    log_.clear();
  }
  // Stops recording and gives every watched window that still exists its
  // own procedure back, so it still sees the rest of its life (WM_NCDESTROY).
  void Reset() {
    std::map<HWND, Entry> watched;
    {
      std::lock_guard<std::mutex> l(mutex_);
      log_.clear();
      watched.swap(watched_);
    }
    for (auto& [hwnd, entry] : watched) {
      if (IsWindow(hwnd) && GetWindowLongPtr(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Proc))
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.original));
    }
  }
  std::vector<RecordedMsg> Log() {
    std::lock_guard<std::mutex> l(mutex_);
    return log_;
  }
  void Expect(const std::vector<RecordedMsg>& expected, const char* what) {
    auto log = Log();
    if (log == expected) return;
    ADD_FAILURE() << what << "\nexpected:\n" << Dump(expected) << "actual:\n" << Dump(log);
  }
  static std::string Dump(const std::vector<RecordedMsg>& list) {
    std::ostringstream s;
    for (size_t i = 0; i < list.size(); ++i)
      s << "  [" << i << "] hwnd=" << list[i].hwnd << " msg=0x" << std::hex << list[i].message << " w=0x"
        << list[i].wParam << " l=0x" << list[i].lParam << std::dec << "\n";
    return s.str();
  }

 private:
  struct Entry {
    WNDPROC original;
    std::set<UINT> messages;
  };
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MsgRecorder& r = Instance();
    WNDPROC original;
    {
      std::lock_guard<std::mutex> l(r.mutex_);
      auto it = r.watched_.find(hwnd);
      if (it == r.watched_.end()) return DefWindowProc(hwnd, message, wParam, lParam);
      Entry& e = it->second;
      original = e.original;
      if (e.messages.empty() || e.messages.count(message)) r.log_.push_back(RecordedMsg{hwnd, message, wParam, lParam});
    }
    return CallWindowProc(original, hwnd, message, wParam, lParam);
  }
  std::mutex mutex_;
  std::map<HWND, Entry> watched_;
  std::vector<RecordedMsg> log_;
};
