// Windows: geometry, z-order, text, enabling, focus and its messages.
#include <gtest/gtest.h>

#include "platform/windows/winuser.h"
#include "tests/platform/windows/msg_recorder.h"

namespace {

// Creates real windows of one registered class, acts on them through the Win32 calls under test
// and reads the resulting state back. Top and Child place windows at fixed positions and sizes, so
// the expected coordinates can be worked out by hand. The message tests first bring the windows
// into their starting state, then name them to the shared MsgRecorder and compare the recorded
// sequence. The fixture clears the recorder before and after each test and destroys the top-level
// windows that are left.
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static initialiser runs once per process. Registering the same class name again would
    // fail, so the first result is kept and asserted before each test.
    static bool once = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = u"Plain";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(once);
    MsgRecorder::Instance().Reset();
  }
  void TearDown() override {
    // Children are not listed because they go with their parent. The IsWindow check is for a test
    // that has already destroyed its own window.
    for (HWND h : created_)
      if (IsWindow(h)) DestroyWindow(h);
    MsgRecorder::Instance().Reset();
  }
  // The default style has no frame, so client and window area coincide: left 10, top 20, right
  // 110, bottom 70.
  HWND Top(LPCWSTR text, DWORD style = WS_POPUP | WS_VISIBLE, DWORD ex = 0) {
    HWND h = CreateWindowEx(ex, u"Plain", text, style, 10, 20, 100, 50, nullptr, nullptr, nullptr, nullptr);
    created_.push_back(h);
    return h;
  }
  // For a WS_CHILD window the menu parameter carries the control id. Position 5, 6 counts from the
  // parent's client area.
  HWND Child(HWND parent, int id, DWORD style = WS_VISIBLE) {
    return CreateWindowEx(0, u"Plain", u"", WS_CHILD | style, 5, 6, 20, 10, parent,
                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  std::vector<HWND> created_;
};

TEST_F(WindowTest, RectanglesAndCoordinateConversion) {
  HWND top = Top(u"t");
  HWND child = Child(top, 3);
  RECT r;
  ASSERT_TRUE(GetWindowRect(child, &r));
  // Parent origin plus child offset: 10 + 5 = 15 and 20 + 6 = 26; the width of 20 puts the right
  // edge at 35.
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 26);
  EXPECT_EQ(r.right, 35);
  ASSERT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.bottom, 10);
  POINT p{16, 27};
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 1);
  MoveWindow(child, 0, 0, 7, 8, TRUE);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom - r.top, 8);
  EXPECT_EQ(GetDlgCtrlID(child), 3);
  EXPECT_EQ(GetParent(child), top);
}

TEST_F(WindowTest, CaptionedWindowHasAClientAreaInsideItsFrame) {
  HWND top = Top(u"framed", WS_POPUP | WS_CAPTION | WS_SYSMENU);
  RECT client, window;
  GetClientRect(top, &client);
  GetWindowRect(top, &window);
  EXPECT_EQ(client.right, 100 - 2 * GetSystemMetrics(SM_CXDLGFRAME));
  // The height loses one frame only: the caption starts at the window's top edge, as the origin
  // check below confirms, and the frame lies under the client area.
  EXPECT_EQ(client.bottom, 50 - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYDLGFRAME));
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  EXPECT_EQ(origin.y, window.top + GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(WindowTest, TopmostWindowsStayAboveOrdinaryOnes) {
  HWND a = Top(u"a");
  HWND b = Top(u"b");
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // A new window goes to the top of the ordinary ones but stays under the topmost a, which gives
  // the order a, c, b.
  HWND c = Top(u"c");
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  // Topmost and at once not topmost: raised above the others, not left topmost.
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
  // SWP_NOMOVE and SWP_NOSIZE make the zeros in the calls above count for nothing, so b is still
  // 100 wide at 10.
  RECT r;
  GetWindowRect(b, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 110);
}

TEST_F(WindowTest, TextShowHideAndFind) {
  HWND a = Top(u"first");
  EXPECT_TRUE(IsWindowVisible(a));
  SetWindowText(a, u"second");
  // Four characters hold three of the text and the terminator; GetWindowTextLength still reports
  // the full six.
  WCHAR buf[4];
  EXPECT_EQ(GetWindowText(a, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"sec");
  EXPECT_EQ(GetWindowTextLength(a), 6);
  EXPECT_EQ(FindWindow(nullptr, u"second"), a);
  ShowWindow(a, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(a));
  // The child has WS_VISIBLE itself, but IsWindowVisible also needs every ancestor to be visible.
  HWND child = Child(a, 1);
  EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(WindowTest, SystemMetricsAndVersionHook) {
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
  OSVERSIONINFO v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionEx(&v));
  EXPECT_EQ(v.dwMajorVersion, 6u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  platform_test::SetPlatformVersion(5, 0);
  GetVersionEx(&v);
  EXPECT_EQ(v.dwMajorVersion, 5u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  // The set version outlives this test's calls, so the value seen at the start is put back.
  platform_test::SetPlatformVersion(6, 0);
}

TEST_F(WindowTest, FocusMessagesNameTheOtherWindow) {
  HWND top = Top(u"focus");
  HWND a = Child(top, 1);
  HWND b = Child(top, 2);
  // Focus is given before Watch, so this first WM_SETFOCUS is not part of the expected sequence.
  SetFocus(a);
  auto& rec = MsgRecorder::Instance();
  rec.Watch(a, {WM_SETFOCUS, WM_KILLFOCUS});
  rec.Watch(b, {WM_SETFOCUS, WM_KILLFOCUS});
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  rec.Expect({{a, WM_KILLFOCUS, reinterpret_cast<WPARAM>(b), 0}, {b, WM_SETFOCUS, reinterpret_cast<WPARAM>(a), 0}},
             "focus a -> b");
}

TEST_F(WindowTest, DisablingTheFocusWindowLeavesTheFocusWithNoWindow) {
  HWND top = Top(u"disable");
  HWND a = Child(top, 1);
  SetFocus(a);
  auto& rec = MsgRecorder::Instance();
  rec.Watch(a, {WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE});
  EnableWindow(a, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  // The focus is lost before the window hears that it is disabled, and the zero WPARAM says that
  // no window gains it.
  rec.Expect({{a, WM_KILLFOCUS, 0, 0}, {a, WM_ENABLE, FALSE, 0}}, "disable the focus window");
  EXPECT_EQ(SetFocus(a), nullptr);  // a disabled window takes no focus
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, DestroyingSendsDestroyToParentThenChildren) {
  HWND top = Top(u"destroy");
  HWND child = Child(top, 1);
  auto& rec = MsgRecorder::Instance();
  rec.Watch(top, {WM_DESTROY, WM_NCDESTROY});
  rec.Watch(child, {WM_DESTROY, WM_NCDESTROY});
  DestroyWindow(top);
  // WM_DESTROY travels from parent to child, WM_NCDESTROY back from child to parent, so the parent
  // outlasts its child.
  rec.Expect({{top, WM_DESTROY, 0, 0}, {child, WM_DESTROY, 0, 0}, {child, WM_NCDESTROY, 0, 0}, {top, WM_NCDESTROY, 0, 0}},
             "destroy order");
  EXPECT_FALSE(IsWindow(child));
}

}  // namespace
