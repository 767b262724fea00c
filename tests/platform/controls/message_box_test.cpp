// Message boxes: result, icon, and a box opened during a focus change.
#include <thread>

#include "tests/platform/controls/dialog_fixture.h"
#include "tests/platform/windows/msg_recorder.h"

namespace {

// Presses `key` once a window captioned `caption` is the foreground window.
std::thread PressWhenShown(const char16_t* caption, UINT key) {
  return std::thread([caption, key] {
    for (int i = 0; i < 500; ++i) {
      uint64_t seen = display_link::ChangeCount();
      HWND fg = GetForegroundWindow();
      if (fg != nullptr && InternalGetWindowText(fg) == caption) {
        display_link::RouteKey(key, true);
        display_link::RouteKey(key, false);
        return;
      }
      display_link::WaitForChange(seen, 20);
    }
    ADD_FAILURE() << "no window captioned as expected";
  });
}

class MessageBoxTest : public DialogFixture {};

TEST_F(MessageBoxTest, OkBoxWithStopIconReturnsIdOk) {
  Open({Item(10, WC_EDIT, WS_TABSTOP | WS_BORDER, 5, 5, 60, 14)});
  std::thread driver = PressWhenShown(u"Box", VK_RETURN);
  int r = MessageBox(dialog_, u"Something went wrong", u"Box", MB_OK | MB_ICONSTOP);
  driver.join();
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(IsWindowEnabled(dialog_));
  EXPECT_EQ(GetFocus(), Item(10));
}

TEST_F(MessageBoxTest, EscapeOnAnOkBoxAlsoGivesIdOk) {
  Open({Item(10, WC_EDIT, WS_TABSTOP | WS_BORDER, 5, 5, 60, 14)});
  std::thread driver = PressWhenShown(u"Esc", VK_ESCAPE);
  int r = MessageBox(dialog_, u"text", u"Esc", MB_OK | MB_ICONEXCLAMATION);
  driver.join();
  EXPECT_EQ(r, IDOK);
}

WNDPROC g_editProc = nullptr;
LRESULT WarningEdit(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KILLFOCUS) MessageBox(h, u"Empty!", u"Warn", MB_OK | MB_ICONEXCLAMATION);
  return CallWindowProc(g_editProc, h, m, w, l);
}

TEST_F(MessageBoxTest, FocusChangeInterruptedByAModalBoxCompletesWhenItCloses) {
  Open({Item(10, WC_EDIT, WS_TABSTOP | WS_BORDER, 5, 5, 60, 14),
        Item(11, WC_EDIT, WS_TABSTOP | WS_BORDER, 5, 25, 60, 14)});
  HWND a = Item(10), b = Item(11);
  ASSERT_EQ(GetFocus(), a);
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WarningEdit)));
  auto& rec = MsgRecorder::Instance();
  rec.Reset();
  rec.Watch(a, {WM_SETFOCUS, WM_KILLFOCUS});
  rec.Watch(b, {WM_SETFOCUS, WM_KILLFOCUS});
  std::thread driver = PressWhenShown(u"Warn", VK_RETURN);
  Key(VK_TAB);
  driver.join();
  Pump();
  EXPECT_EQ(GetFocus(), b);
  rec.Expect({{a, WM_KILLFOCUS, reinterpret_cast<WPARAM>(b), 0}, {b, WM_SETFOCUS, reinterpret_cast<WPARAM>(a), 0}},
             "a -> b around the box");
  SetWindowLongPtr(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProc));
  rec.Reset();
}

}  // namespace
