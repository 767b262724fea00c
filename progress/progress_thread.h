// CProgressThread: the user-interface thread that shows one working thread's
// progress jobs.
//
// Created and owned by the working thread's CProgressStack. Every 100 ms (a
// thread timer) it looks for the newest due job under the stack lock and, when
// that job changed, destroys its window and creates one for the new job
// (after releasing the stack lock). Its message loop passes nothing through
// the dialog manager, so the progress window has no keyboard navigation.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/framework/afxwin.h"

class CProgressDlg;
class CProgressStack;

class CProgressThread : public CWinThread {
  DECLARE_DYNCREATE(CProgressThread)

 public:
  CProgressThread() = default;
  // Ends the thread (quit message), awaits it, and releases what is left.
  ~CProgressThread() override;

  BOOL InitInstance() override;
  int Run() override;
  int ExitInstance() override;

  // Waits until `count` more thread ticks have run (tests); false after `timeoutMs`.
  bool WaitForTicks(unsigned count, DWORD timeoutMs);

  CProgressStack* m_pStack = nullptr;  // not owned
  int m_shownId = -1;                  // id of the job shown; -1: none
  CProgressDlg* m_pDialog = nullptr;   // owned; null until the thread has started
  UINT_PTR m_timer = 0;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  static void TimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
  void OnThreadTick();
  void ReleaseDialog();

  std::mutex m_tickMutex;
  std::condition_variable m_tickDone;
  unsigned m_ticks = 0;  // guarded by m_tickMutex
};
