// CProgressStack: the started progress jobs of one working thread, newest
// first, and the user-interface thread that shows them.
//
// Owned by CProgressManager (one per working thread). Its lock guards the
// list, the depth counter and every field of the jobs in it. Lock order: the
// manager's map lock may be held while this lock is taken; this lock and the
// manager's window-list lock are never held together. The lock is released
// before the stack is deleted, so the user-interface thread can finish a tick
// while its end is awaited.
#pragma once

#include <atomic>
#include <list>

#include "platform/base/afxmt.h"

class CProgressJob;
class CProgressThread;

class CProgressStack {
 public:
  // Creates and starts the user-interface thread (without waiting for it).
  CProgressStack();
  // Ends and awaits the user-interface thread. Call without the stack lock.
  virtual ~CProgressStack();
  CProgressStack(const CProgressStack&) = delete;
  CProgressStack& operator=(const CProgressStack&) = delete;

  // Under m_lock:
  // The newest job, or null.
  CProgressJob* Top() const;
  // The newest job whose show time has come (tick-count wrap is harmless), or null.
  CProgressJob* FirstDue() const;
  // The job with this id, or null.
  CProgressJob* FindById(int id) const;
  // Pushes `job` unless it and the top job are both plain; true when pushed.
  bool Push(CProgressJob* job);
  // Removes the newest job; true when the stack is now empty.
  bool Pop();

  bool IsCancelRequested() const { return m_cancelRequested.load(); }
  void SetCancelRequested(bool on) { m_cancelRequested.store(on); }
  // The user-interface thread (null when it could not be started).
  CProgressThread* Thread() const { return m_pThread; }

  CCriticalSection m_lock;

 private:
  std::list<CProgressJob*> m_jobs;  // newest at the front; not owned
  int m_depth = 0;
  CProgressThread* m_pThread = nullptr;
  // Written by the window's Cancel button, read without the lock.
  std::atomic<bool> m_cancelRequested{false};
};
