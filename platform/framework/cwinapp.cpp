/*
 * Holds the application object and takes the process from its arguments to its exit code. The
 * CWinApp constructor registers itself in g_app, which AfxGetApp and the message-box helpers read
 * later. AfxWinMain lets ProcessArguments end early, then starts the display, registers the main
 * thread and calls InitInstance. Only a TRUE result enters Run; otherwise ExitInstance supplies
 * the code.
 */
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/codepage.h"
#include "platform/display/display_server.h"
#include "platform/display/select.h"
#include "platform/framework/afxwin.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

void AfxSetCurrentThreadObject(CWinThread* thread);

namespace {

// Set during construction of the global application object, so it is ready before AfxWinMain runs.
CWinApp* g_app = nullptr;

std::string ExecutablePath() {
  char buffer[4096];
  // readlink adds no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  buffer[n] = 0;
  return buffer;
}

}  // namespace

CWinApp::CWinApp(LPCTSTR appName) {
  g_app = this;
  std::string path = ExecutablePath();
  std::string file = path.substr(path.find_last_of('/') + 1);
  // Cuts at the last dot only: "tool.v2.bin" gives "tool.v2", and a name without a dot stays
  // whole.
  exeName_ = CString::FromUtf8(file.substr(0, file.find_last_of('.') == std::string::npos ? file.size() : file.find_last_of('.')));
  appName_ = appName != nullptr ? CString(appName) : exeName_;
  // These pointers lead into the CString members, so those must not change while the pointers are
  // in use.
  m_pszAppName = appName_;
  m_pszExeName = exeName_;
  m_hInstance = GetModuleHandle(nullptr);
  // The application is normally a global object, so the thread code must not delete it.
  m_bAutoDelete = FALSE;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
  // The main thread's handle is not ours to close.
  m_hThread = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

// After the message loop ends, the last message is WM_QUIT, whose wParam carries the exit code.
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

// Waits nest: two begins need two ends before the arrow returns. The count does not drop below
// zero, and code 0 only sets the cursor again.
void CWinApp::DoWaitCursor(int code) {
  if (code > 0) ++m_nWaitCursorCount;
  else if (code < 0 && m_nWaitCursorCount > 0) --m_nWaitCursorCount;
  SetCursor(LoadCursor(nullptr, m_nWaitCursorCount > 0 ? IDC_WAIT : IDC_ARROW));
}

int CWinApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT) {
  CWnd* main = AfxGetMainWnd();
  // A hidden or missing main window is not used as owner.
  HWND owner = main != nullptr && main->m_hWnd != nullptr && ::IsWindowVisible(main->m_hWnd) ? main->m_hWnd : nullptr;
  // The box's owner is disabled meanwhile; the wait cursor does not show over a question.
  return ::MessageBox(owner, prompt, m_pszAppName, type);
}

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id)); }

void CWinApp::OnHelp() {
  // There is no help system on the device.
}

int CWinApp::ProcessArguments(int argc, char** argv) {
  // Without arguments the start goes on. Otherwise only the first argument is examined.
  if (argc == 0) return -1;
  std::string exe = WideToUtf8(m_pszExeName);
  std::string arg = argv[0];
  if (arg == "--help" || arg == "-h" || arg == "/?") {
    if (m_pszUsage != nullptr) std::fputs(m_pszUsage, stdout);
    else std::printf("usage: %s\n(takes no arguments)\n", exe.c_str());
    return 0;
  }
  if (arg == "--version" && m_pszVersion != nullptr) {
    std::fputs(m_pszVersion, stdout);
    return 0;
  }
  std::fprintf(stderr, "%s: unknown argument '%s' (see %s --help)\n", exe.c_str(), arg.c_str(), exe.c_str());
  return 1;
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread != nullptr ? thread->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle() { return GetModuleHandle(nullptr); }
HINSTANCE AfxGetResourceHandle() { return GetModuleHandle(nullptr); }
HINSTANCE AfxFindResourceHandle(LPCTSTR, LPCTSTR) { return GetModuleHandle(nullptr); }

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, type, helpId);
  return ::MessageBox(nullptr, text, nullptr, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(textId);
  // A help id of -1 means none was given, so the text's own id stands in for it.
  return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? textId : helpId);
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  std::string exe = app != nullptr ? WideToUtf8(app->m_pszExeName) : "program";
  if (app == nullptr) {
    std::fprintf(stderr, "%s: no application object\n", exe.c_str());
    return 1;
  }
  // Skips the program name; an empty argv is passed on with a count of 0.
  int early = app->ProcessArguments(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);
  if (early >= 0) return early;
  std::string error;
  if (app->m_bNeedsPerson && !display::ServerRunning() && !display::PersonCanUseDisplay(&error)) {
    std::fprintf(stderr, "%s: %s\n", exe.c_str(), error.c_str());
    return 2;
  }
  if (!display::StartDisplayFromEnvironment(&error)) {
    std::fprintf(stderr, "%s: %s\n", exe.c_str(), error.c_str());
    return 2;
  }
  // The thread must be registered before InitInstance, since AfxGetMainWnd finds the main window
  // through the current thread object.
  app->m_nThreadID = GetCurrentThreadId();
  AfxSetCurrentThreadObject(app);
  int code;
  if (!app->InitInstance()) {
    // InitInstance may return FALSE after creating a main window, so one that still exists is
    // destroyed before ExitInstance runs.
    if (app->m_pMainWnd != nullptr && ::IsWindow(app->m_pMainWnd->m_hWnd)) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  return code;
}
