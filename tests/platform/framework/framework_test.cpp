// Framework classes: message maps, data exchange, dialogs, user-interface
// threads, the application object.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/display/headless_testing.h"
#include "platform/framework/afxwin.h"

namespace {

// The framework expects one application object; AfxGetApp returns this one, and its name is the
// caption of the message box tested last.
CWinApp theApp;

constexpr UINT kTemplate = 500;
constexpr int kEditA = 10, kEditB = 11, kCheck = 12;

// The static's initializer runs once per process, so each test may call this first, whichever
// order or selection they run in. String 7 is the only one registered; later tests count on 8 and
// 4242 being absent.
void RegisterTestResources() {
  static bool done = [] {
    ResourceSet set;
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 150;
    t.cy = 80;
    t.caption = u"Framework";
    auto item = [](WORD id, const char16_t* cls, DWORD style, short y, const char16_t* text) {
      DialogItemTemplate i;
      i.id = id;
      i.className = cls;
      i.style = WS_VISIBLE | WS_TABSTOP | style;
      i.x = 5;
      i.y = y;
      i.cx = 80;
      i.cy = 14;
      i.text = text;
      return i;
    };
    // Tab follows the order of the items: from edit A, one Tab leads to edit B and a second to the
    // check box.
    t.items = {item(kEditA, u"Edit", WS_BORDER | ES_AUTOHSCROLL, 5, u""), item(kEditB, u"Edit", WS_BORDER, 22, u""),
               item(kCheck, u"Button", BS_AUTOCHECKBOX, 40, u"Check"), item(IDOK, u"Button", BS_DEFPUSHBUTTON, 55, u"OK"),
               item(IDCANCEL, u"Button", 0, 55, u"Cancel")};
    set.dialogs[kTemplate] = t;
    set.strings[7] = u"seven";
    RegisterResources(set);
    return true;
  }();
  (void)done;
}

// An edit whose own map handles WM_KILLFOCUS and then lets the edit do its part.
class CWatchedEdit : public CEdit {
 public:
  // Not null before the first call, so a null here can come only from a handler call without a new
  // window.
  HWND lastNewFocus = reinterpret_cast<HWND>(1);
  int kills = 0;

 protected:
  // Records first, then passes the message on, because the base class still has its own work to do
  // when the focus leaves.
  afx_msg void OnKillFocus(CWnd* newWnd) {
    ++kills;
    lastNewFocus = newWnd != nullptr ? newWnd->m_hWnd : nullptr;
    CEdit::OnKillFocus(newWnd);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWatchedEdit, CEdit)
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

class CTestDialog : public CDialog {
 public:
  CTestDialog() : CDialog(kTemplate) {}
  CWatchedEdit m_editA;
  CButton m_check;
  std::vector<int> clicks;
  int initCalls = 0;

 protected:
  // DDX_Control ties each member to the control with that id. The members can't be used as windows
  // before this has run.
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kEditA, m_editA);
    DDX_Control(dx, kCheck, m_check);
  }
  BOOL OnInitDialog() override {
    // Runs the data exchange that attaches m_editA, so the limit below can be set only after it.
    CDialog::OnInitDialog();
    ++initCalls;
    m_editA.SetLimitText(4);
    return TRUE;
  }
  // The box is an automatic one and has already switched when the click is reported, so the first
  // click records BST_CHECKED.
  afx_msg void OnCheck() { clicks.push_back(m_check.GetCheck()); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
  ON_BN_CLICKED(kCheck, &CTestDialog::OnCheck)
END_MESSAGE_MAP()

TEST(FrameworkTest, ModalDialogRoutesMessagesThroughMapsAndEndsWithCancel) {
  RegisterTestResources();
  headless::Start();
  CTestDialog dlg;
  // DoModal keeps this thread in its message loop until the dialog ends, so the keys have to come
  // from a second thread.
  std::thread driver([&] {
    HWND h = headless::WaitForWindow(u"Framework");
    ASSERT_NE(h, nullptr);
    // Six characters against a limit of four: the edit keeps "abcd".
    headless::Type(u"abcdef");
    headless::Key(VK_TAB);
    headless::Key(VK_TAB);
    headless::Key(VK_SPACE);
    EXPECT_EQ(headless::State(headless::FindControl(h, kEditA)).text, CString(u"abcd"));
    headless::Key(VK_ESCAPE);
  });
  INT_PTR r = dlg.DoModal();
  driver.join();
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(dlg.initCalls, 1);
  EXPECT_EQ(dlg.clicks, (std::vector<int>{BST_CHECKED}));
  // The first Tab takes the focus from edit A; the second takes it from edit B, which isn't
  // watched.
  EXPECT_EQ(dlg.m_editA.kills, 1);
  EXPECT_NE(dlg.m_editA.lastNewFocus, nullptr);
  EXPECT_EQ(dlg.m_editA.m_hWnd, nullptr);  // detached when the window went
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(FrameworkTest, ModelessDialogCreatedFromTemplateAndDestroyed) {
  RegisterTestResources();
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
  // SendMessage returns after the click has been handled, so the result can be checked without a
  // message loop.
  dlg.m_check.SendMessage(BM_CLICK);
  EXPECT_EQ(dlg.clicks, (std::vector<int>{BST_CHECKED}));
  // Copied first, because destroying the window resets m_hWnd to null.
  HWND h = dlg.m_hWnd;
  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

class CTestThread : public CWinThread {
  DECLARE_DYNCREATE(CTestThread)

 public:
  // These are written on the new thread and read by the test, hence atomic.
  static std::atomic<DWORD> initThread;
  static std::atomic<int> pinged;
  static std::atomic<int> exited;
  BOOL InitInstance() override {
    initThread = GetCurrentThreadId();
    return TRUE;
  }
  // The value returned here becomes the thread's exit code, which the test reads back as 5.
  int ExitInstance() override {
    ++exited;
    return 5;
  }

 protected:
  // Adds the parameter instead of counting calls: a total of 3 shows that one message arrived with
  // its value intact.
  void OnPing(WPARAM w, LPARAM) { pinged += static_cast<int>(w); }
  DECLARE_MESSAGE_MAP()
};
std::atomic<DWORD> CTestThread::initThread{0};
std::atomic<int> CTestThread::pinged{0};
std::atomic<int> CTestThread::exited{0};

IMPLEMENT_DYNCREATE(CTestThread, CWinThread)
BEGIN_MESSAGE_MAP(CTestThread, CWinThread)
  ON_THREAD_MESSAGE(WM_APP + 1, &CTestThread::OnPing)
END_MESSAGE_MAP()

TEST(FrameworkTest, UserInterfaceThreadFromItsRunTimeClass) {
  auto* thread = static_cast<CWinThread*>(RUNTIME_CLASS(CTestThread)->CreateObject());
  ASSERT_NE(thread, nullptr);
  // The object must outlive its thread, because the test still reads m_hThread and m_nThreadID
  // after the end. The test therefore deletes it itself.
  thread->m_bAutoDelete = FALSE;
  ASSERT_TRUE(thread->CreateThread());
  // Posting may race with the thread's start: its queue exists once it asks
  // for messages, so retry until the post is taken.
  while (!thread->PostThreadMessage(WM_APP + 1, 3, 0)) std::this_thread::yield();
  while (!thread->PostThreadMessage(WM_QUIT, 0, 0)) std::this_thread::yield();
  // WM_QUIT was posted after the ping, so the ping is handled before the loop ends. The limit of
  // five seconds turns a stuck thread into a failure instead of a hang.
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(CTestThread::initThread.load(), thread->m_nThreadID);
  EXPECT_EQ(CTestThread::pinged.load(), 3);
  EXPECT_EQ(CTestThread::exited.load(), 1);
  delete thread;
}

TEST(FrameworkTest, ApplicationNameWaitCursorAndStrings) {
  RegisterTestResources();
  EXPECT_EQ(CString(theApp.m_pszAppName), CString(u"platform_framework_tests"));
  EXPECT_EQ(AfxGetApp(), &theApp);
  // The calls nest by a count: 1 here, 2 and back to 1 through DoWaitCursor, then 0 at
  // EndWaitCursor, when the arrow returns.
  theApp.BeginWaitCursor();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
  theApp.DoWaitCursor(1);
  theApp.DoWaitCursor(-1);
  EXPECT_EQ(theApp.GetWaitCursorCount(), 1);
  theApp.EndWaitCursor();
  EXPECT_EQ(theApp.GetWaitCursorCount(), 0);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  CString s;
  EXPECT_TRUE(s.LoadString(7));
  EXPECT_EQ(s, CString(u"seven"));
  // No string 8 is registered. The failed load must also empty s, which still holds "seven".
  EXPECT_FALSE(s.LoadString(8));
  EXPECT_TRUE(s.IsEmpty());
}

TEST(FrameworkTest, ApplicationMessageBoxShowsTheAppNameAndAMissingStringAsEmptyText) {
  RegisterTestResources();
  headless::Start();
  // AfxMessageBox blocks until it is answered, so a second thread finds the box by its caption and
  // presses Return.
  std::thread driver([] {
    HWND box = headless::WaitForWindow(u"platform_framework_tests");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(headless::State(headless::FindControl(box, 0xFFFF)).text, CString());
    EXPECT_NE(headless::FindControl(box, 20), nullptr);  // the stop icon
    headless::Key(VK_RETURN);
  });
  // 4242 has no string, yet the box must still appear, with empty text.
  EXPECT_EQ(AfxMessageBox(4242, MB_OK | MB_ICONSTOP, 0), IDOK);
  driver.join();
}

}  // namespace
