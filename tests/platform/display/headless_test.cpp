// The headless display: its testing interface drives windows of another
// thread through the display's input path; choosing a display.
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/afxmt.h"
#include "platform/controls/commctrl.h"
#include "platform/display/display_server.h"
#include "platform/display/headless_testing.h"
#include "platform/display/select.h"

namespace {

// Checks how a setting and the presence of a terminal decide the display, then drives a real modal
// dialog through the headless display. For that, UiThread opens the dialog on its own thread,
// while the test thread waits for its caption, sends input and reads the controls' state. The
// display is started before the thread. The dialog's result may be read only after the done event
// has been seen.
TEST(DisplaySelectTest, EnvironmentChoosesTheDisplay) {
  struct Case {
    const char* setting;
    bool terminal;
    bool ok;
    const char* nameOrMessage;
  } cases[] = {
      {"headless", false, true, "headless"},
      {"headless", true, true, "headless"},
      {nullptr, false, false, "no display: standard input and output are not a terminal; run it in one"},
      {"", false, false, "no display: standard input and output are not a terminal; run it in one"},
      {"bogus", true, false, "no display: DEVICE_DISPLAY must be 'terminal' or 'headless', not 'bogus'"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    std::string name, error;
    EXPECT_EQ(display::ChooseDisplay(cases[i].setting, cases[i].terminal, &name, &error), cases[i].ok);
    // The last column holds the display's name for a row that succeeds and the error text for one
    // that fails.
    EXPECT_EQ(cases[i].ok ? name : error, cases[i].nameOrMessage);
  }
}

// A user-interface thread that shows a dialog with an edit and two buttons
// and runs it modally; the test thread drives it like a person would.
struct UiThread {
  CEvent done;
  INT_PTR result = 0;
  HANDLE thread = nullptr;

  explicit UiThread() {
    // The new thread works on this object through the pointer. The members are already initialised
    // when the constructor's body runs.
    thread = CreateThread(nullptr, 0, &Main, this, 0, nullptr);
  }
  ~UiThread() {
    // Waits for the thread, for up to ten seconds, because Main still uses the members until it
    // returns.
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
  }
  static DialogItemTemplate Item(WORD id, const char16_t* cls, DWORD style, short y, const char16_t* text) {
    DialogItemTemplate i;
    i.id = id;
    i.className = cls;
    i.style = WS_VISIBLE | WS_TABSTOP | style;
    i.x = 5;
    i.y = y;
    i.cx = 60;
    i.cy = 14;
    i.text = text;
    return i;
  }
  static DWORD Main(LPVOID p) {
    auto* self = static_cast<UiThread*>(p);
    RegisterStandardControls();
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    t.cx = 120;
    t.cy = 80;
    t.caption = u"Driven";
    t.items = {Item(10, WC_EDIT, WS_BORDER | ES_AUTOHSCROLL, 5, u""), Item(11, WC_BUTTON, BS_AUTOCHECKBOX, 25, u"Box"),
               Item(IDOK, WC_BUTTON, BS_DEFPUSHBUTTON, 45, u"OK"), Item(IDCANCEL, WC_BUTTON, 0, 60, u"Cancel")};
    self->result = DialogBoxIndirectParam(
        nullptr, &t, nullptr,
        [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
          if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
            // The box runs inside the OK command, so the dialog stays open and disabled behind it
            // until it is answered. Cancel skips it.
            if (LOWORD(w) == IDOK) MessageBox(d, u"Sure?", u"Question", MB_OK | MB_ICONEXCLAMATION);
            EndDialog(d, LOWORD(w));
          }
          // TRUE for WM_INITDIALOG leaves the first focus to the dialog manager, which gives it to
          // edit 10, the first tab stop.
          return m == WM_INITDIALOG;
        },
        0);
    // Set after the result is stored, so a test that has seen the event reads the final value.
    self->done.SetEvent();
    return 0;
  }
};

TEST(HeadlessTest, DriverFindsTheWindowTypesClicksAndReadsState) {
  headless::Start();
  UiThread ui;
  HWND dialog = headless::WaitForWindow(u"Driven");
  ASSERT_NE(dialog, nullptr);
  HWND edit = headless::FindControl(dialog, 10);
  HWND box = headless::FindControl(dialog, 11);
  EXPECT_TRUE(headless::State(edit).focused);
  ASSERT_TRUE(headless::Type(u"Ab1."));
  EXPECT_EQ(headless::State(edit).text, CString(u"Ab1."));
  ASSERT_TRUE(headless::Click(box));
  auto s = headless::State(box);
  EXPECT_EQ(s.check, BST_CHECKED);
  // The click both checks the box and moves the focus to it, which is why Shift+Tab then leads
  // back to the edit.
  EXPECT_TRUE(s.focused);
  EXPECT_TRUE(s.enabled);
  ASSERT_TRUE(headless::Key(VK_TAB, headless::kShift));
  EXPECT_TRUE(headless::State(edit).focused);
  // Enter: the OK handler opens a modal box on the UI thread first.
  ASSERT_TRUE(headless::Key(VK_RETURN));
  HWND question = headless::WaitForWindow(u"Question");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(headless::State(headless::FindControl(question, 0xFFFF)).text, CString(u"Sure?"));
  EXPECT_FALSE(headless::State(dialog).enabled);
  // This Enter answers the question box; only then does the handler reach EndDialog with IDOK.
  ASSERT_TRUE(headless::Key(VK_RETURN));
  EXPECT_TRUE(ui.done.Lock(5000));
  EXPECT_EQ(ui.result, IDOK);
}

TEST(HeadlessTest, CloseCommandGivesCancel) {
  headless::Start();
  UiThread ui;
  ASSERT_NE(headless::WaitForWindow(u"Driven"), nullptr);
  headless::Close();
  EXPECT_TRUE(ui.done.Lock(5000));
  // Closing arrives as the Cancel command, so the dialog ends without the question box.
  EXPECT_EQ(ui.result, IDCANCEL);
}

TEST(HeadlessTest, WaitForWindowTimesOut) {
  headless::Start();
  // No window has this caption, so the short limit runs out and the result is null.
  EXPECT_EQ(headless::WaitForWindow(u"Never shown", 50), nullptr);
}

}  // namespace
