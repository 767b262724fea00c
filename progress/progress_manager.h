// CProgressManager: the process's progress windows in one place. It owns one
// CProgressStack per working thread (looked up by thread id), lists every
// CProgressDlg object with the rectangle where its window was placed, shows
// the application's wait cursor while a job of the main thread runs, and can
// suspend (hide) every progress window for a while.
//
// Any thread may call it. Locks: the map lock guards the thread-to-stack
// map; the window-list lock guards the window list. The map lock may be held
// while a stack lock or the window-list lock is taken; a stack lock and the
// window-list lock are never held together; user-interface threads never take
// the map lock.
//
// Created on first use and destroyed at process exit, before the display
// goes (the display is started before any job): its destruction ends and
// awaits every progress thread.
#pragma once

#include <atomic>
#include <list>
#include <unordered_map>

#include "platform/base/afxmt.h"
#include "platform/base/wintypes.h"

class CProgressDlg;
class CProgressStack;

class CProgressManager {
 public:
  static CProgressManager& Instance();

  // The calling thread's stack, created (with its user-interface thread) when absent.
  CProgressStack* GetStack();
  // The calling thread's outermost job has ended: on the main thread the
  // stack stays (its cancel request cleared, the wait cursor off); on any
  // other thread the stack and its user-interface thread are ended.
  void ReleaseStack();

  // The application's wait cursor follows the busy flag.
  void SetBusy(bool on);
  bool IsBusy() const { return m_busy.load(); }

  // Hides every progress window and turns the wait cursor off; returns once
  // no window is left that would hide itself. Counted: each Suspend needs a Resume.
  void Suspend();
  void Resume();
  bool IsSuspended() const;

  bool AllWindowsHidden();
  void RegisterWindow(CProgressDlg* dialog);
  void UnregisterWindow(CProgressDlg* dialog);
  // Cascaded placement of a new window of `dialog`; its own thread calls it.
  void PlaceWindow(CProgressDlg* dialog);
  // Raises every visible progress window without activating it.
  bool BringWindowsToFront();

  // The calling thread is the application object's thread.
  static bool IsMainThread();

 private:
  friend class CProgressResumeAll;

  struct WindowEntry {
    CProgressDlg* dialog;
    RECT placed;  // screen; empty until the dialog's first window was placed
  };

  CProgressManager() = default;
  ~CProgressManager();
  CProgressManager(const CProgressManager&) = delete;
  CProgressManager& operator=(const CProgressManager&) = delete;

  // A listed window is still visible and will hide itself at its next tick
  // (a window whose Cancel button stopped its timer will not).
  bool AnyWindowStillToHide();

  std::unordered_map<DWORD, CProgressStack*> m_stacks;  // owned
  CCriticalSection m_mapLock;
  CCriticalSection m_windowLock;
  std::list<WindowEntry> m_windows;
  std::atomic<bool> m_busy{false};
  LONG volatile m_suspended = 0;  // interlocked only
};

// Hides the progress windows for its lifetime (or between its own Suspend and Resume).
class CProgressSuspend {
 public:
  explicit CProgressSuspend(bool suspendNow = true);
  ~CProgressSuspend();
  CProgressSuspend(const CProgressSuspend&) = delete;
  CProgressSuspend& operator=(const CProgressSuspend&) = delete;
  void Suspend();
  void Resume();

 private:
  bool m_suspended = false;
};

// Lifts every suspension for its lifetime; restores the suspension counter
// and the busy state afterwards.
class CProgressResumeAll {
 public:
  CProgressResumeAll();
  ~CProgressResumeAll();
  CProgressResumeAll(const CProgressResumeAll&) = delete;
  CProgressResumeAll& operator=(const CProgressResumeAll&) = delete;

 private:
  LONG m_savedCount;
  bool m_savedBusy;
};
