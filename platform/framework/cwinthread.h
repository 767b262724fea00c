// CWinThread: a user-interface thread with its own message loop.
//
// Created through its run-time class (AfxBeginThread, or CreateObject and
// CreateThread); on the new thread InitInstance runs, then Run pumps messages
// until WM_QUIT, then ExitInstance. With m_bAutoDelete the object deletes
// itself when the thread ends; otherwise its creator waits on m_hThread and
// deletes it (the destructor closes the handle).
#pragma once

#include "platform/framework/cwnd.h"

#define WM_KICKIDLE 0x036A

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread() = default;
  ~CWinThread() override;

  BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
  DWORD ResumeThread();
  int GetThreadPriority();
  BOOL SetThreadPriority(int priority);
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
  operator HANDLE() const { return m_hThread; }

  virtual BOOL InitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL PumpMessage();
  virtual BOOL OnIdle(LONG count);
  virtual BOOL IsIdleMessage(MSG* msg);
  virtual int ExitInstance();
  virtual void Delete();
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  CWnd* m_pMainWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  MSG m_msgCur{};

 protected:
  // Runs on the new thread: InitInstance, Run or ExitInstance, auto-delete.
  static DWORD ThreadEntry(LPVOID self);
  DECLARE_MESSAGE_MAP()
};

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
// The framework thread object of the calling thread (the application on the
// main thread), or null.
CWinThread* AfxGetThread();
