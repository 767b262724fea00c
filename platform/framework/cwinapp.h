// CWinApp: the one application object and the framework's entry point.
//
// The program defines one global object of a class derived from CWinApp.
// AfxWinMain (called by the framework's main) starts the display, runs
// InitInstance on the main thread and, when it returns FALSE, ends: the
// process exits through the normal path, so the program's static objects are
// destroyed while the window system still works; the display is given back
// last.
#pragma once

#include "platform/framework/cwinthread.h"

#define ID_HELP 0xE146

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // `appName` null: the executable's file name without its extension.
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  // The wait cursor: 1 begins a wait, -1 ends one, 0 shows the current state again.
  virtual void DoWaitCursor(int code);
  int GetWaitCursorCount() const { return m_nWaitCursorCount; }
  // The application message box (caption: the application name).
  virtual int DoMessageBox(LPCTSTR prompt, UINT type, UINT helpId);

  HICON LoadIcon(UINT id) const;
  HICON LoadStandardIcon(LPCTSTR name) const { return ::LoadIcon(nullptr, name); }
  HCURSOR LoadStandardCursor(LPCTSTR name) const { return ::LoadCursor(nullptr, name); }

  afx_msg void OnHelp();

  // The program's arguments (without its name), looked at before any display
  // starts. -1 goes on to the display and InitInstance; any other value ends
  // the process at once with that exit code. This one prints m_pszUsage for
  // `--help` and m_pszVersion for `--version` (0), and refuses every other
  // argument (1).
  virtual int ProcessArguments(int argc, char** argv);

  // What `--help` prints (null: a line saying the program takes no arguments).
  const char* m_pszUsage = nullptr;
  // What `--version` prints (null: the framework does not know the option).
  const char* m_pszVersion = nullptr;
  // The program waits for a person (a modal dialog): a display nobody can
  // see or answer is refused at start instead of waiting for ever.
  BOOL m_bNeedsPerson = FALSE;

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  HINSTANCE m_hInstance = nullptr;

 protected:
  int m_nWaitCursorCount = 0;
  DECLARE_MESSAGE_MAP()

 private:
  CString appName_;
  CString exeName_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The module holding a resource: the program's own (there is one module).
HINSTANCE AfxFindResourceHandle(LPCTSTR name, LPCTSTR type);
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = (UINT)-1);

// The framework's entry. Exit codes: what ProcessArguments decides, else the
// application's own (ExitInstance; 0 unless the program sets one); 2 when no
// display can be had, or none a person can use for an application that needs
// one (after saying so on standard error).
int AfxWinMain(int argc, char** argv);
