// Message boxes: result, icon, and a box opened during a focus change.
#include <thread>

#include "tests/platform/controls/dialog_fixture.h"
#include "tests/platform/windows/msg_recorder.h"

namespace {

// Presses `key` once a window captioned `caption` is the foreground window.
std::thread PressWhenShown(const char16_t* caption, UINT key) {
  // MessageBox does not return until the box is answered, so the key has to come from a second
  // thread. Only the caption's pointer is captured, so the string must outlive the thread; the
  // callers pass literals.
  return std::thread([caption, key] {
    for (int i = 0; i < 500; ++i) {
      // Read before the look at the foreground window, so a change between the look and the wait
      // still counts as new.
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
  // Started before the box opens, since the next line blocks until this thread has pressed the
  // key.
  std::thread driver = PressWhenShown(u"Box", VK_RETURN);
  int r = MessageBox(dialog_, u"Something went wrong", u"Box", MB_OK | MB_ICONSTOP);
  driver.join();
  EXPECT_EQ(r, IDOK);
  // The box disables its owner and takes the focus while it is up, so both have to be given back.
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

// Global, because a window procedure is a plain function and has no other place here to find the
// one it replaced.
WNDPROC g_editProc = nullptr;
LRESULT WarningEdit(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The box runs its own message loop inside this handler, so the focus change stands half done
  // until the box closes. The edit's own procedure sees the message only after that.
  if (m == WM_KILLFOCUS) MessageBox(h, u"Empty!", u"Warn", MB_OK | MB_ICONEXCLAMATION);
  return CallWindowProc(g_editProc, h, m, w, l);
}

TEST_F(MessageBoxTest, FocusChangeInterruptedByAModalBoxCompletesWhenItCloses) {
  Open({Item(10, WC_EDIT, WS_TABSTOP | WS_BORDER, 5, 5, 60, 14),
        Item(11, WC_EDIT, WS_TABSTOP | WS_BORDER, 5, 25, 60, 14)});
  HWND a = Item(10), b = Item(11);
  ASSERT_EQ(GetFocus(), a);
  // The call returns the procedure it replaces, which WarningEdit needs to pass messages on.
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
  // One loss and one gain: the box's coming and going in between adds no focus messages to either
  // edit.
  rec.Expect({{a, WM_KILLFOCUS, reinterpret_cast<WPARAM>(b), 0}, {b, WM_SETFOCUS, reinterpret_cast<WPARAM>(a), 0}},
             "a -> b around the box");
  // The old procedure goes back before the dialog is torn down, or a late loss of focus would open
  // another box with no thread to answer it.
  SetWindowLongPtr(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProc));
  rec.Reset();
}

}  // namespace

namespace {

// The characters anchored at the start of the text row `row` of a box's
// message (no icon: the text starts one margin into the client area).
std::u16string MessageRow(HWND box, int row, int count) {
  for (const auto& view : display_link::SnapshotTopLevel()) {
    if (view.hwnd != box || view.surface == nullptr) continue;
    // The box paints on the test thread while the driver thread reads, so the surface is locked
    // for the whole row.
    std::lock_guard<std::recursive_mutex> lock(view.surface->mutex);
    RECT label;
    GetWindowRect(GetDlgItem(box, 0xFFFF), &label);
    std::u16string out;
    for (int k = 0; k < count; ++k) {
      // Turns the label's screen position into one inside the box's surface, then moves one
      // character cell per step.
      int x = label.left - view.rect.left + k * GDI_CHAR_WIDTH, y = label.top - view.rect.top + row * GDI_CHAR_HEIGHT;
      // A cell outside the surface adds a null character, so the result keeps its length and
      // cannot equal the expected text.
      out += view.surface->Contains(x, y) ? view.surface->GlyphAt(x, y).ch : u'\0';
    }
    return out;
  }
  return u"";
}

// Waits until the box's first text row starts with one of `texts`.
bool FirstRowShows(HWND box, std::initializer_list<std::u16string> texts) {
  for (int i = 0; i < 250; ++i) {
    uint64_t seen = display_link::ChangeCount();
    // The texts may differ in length; for each one, just as many cells are read as it has
    // characters.
    for (const std::u16string& text : texts)
      if (MessageRow(box, 0, static_cast<int>(text.size())) == text) return true;
    display_link::WaitForChange(seen, 20);
  }
  return false;
}

void Press(UINT key) {
  display_link::RouteKey(key, true);
  display_link::RouteKey(key, false);
}

}  // namespace

TEST_F(MessageBoxTest, ATextTooLongForTheScreenScrollsInABoxAsHighAsTheScreen) {
  Open({Item(10, WC_EDIT, WS_TABSTOP | WS_BORDER, 5, 5, 60, 14)});
  // The screen size outlives the test, so the old one is kept here and put back once the driver
  // has ended.
  const SIZE before{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const SIZE screen{520, 312};  // a terminal of 80 x 24
  display_link::SetScreenSize(screen);
  std::u16string text;
  for (int i = 1; i <= 40; ++i) {
    CString line;
    line.Format(u"Line %02d of a long message\n", i);
    text += line.GetString();
  }
  std::thread driver([&] {
    HWND box = nullptr;
    for (int i = 0; i < 250 && box == nullptr; ++i) {
      uint64_t seen = display_link::ChangeCount();
      HWND fg = GetForegroundWindow();
      if (fg != nullptr && InternalGetWindowText(fg) == u"Long") box = fg;
      else display_link::WaitForChange(seen, 20);
    }
    ASSERT_NE(box, nullptr);
    RECT r;
    GetWindowRect(box, &r);
    EXPECT_LE(r.bottom - r.top, screen.cy);
    EXPECT_GE(r.top, 0);
    EXPECT_TRUE(GetWindowLong(GetDlgItem(box, 0xFFFF), GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(FirstRowShows(box, {u"Line 01"}));
    // Tab from OK to the text, then down by three lines, to the end and back.
    Press(VK_TAB);
    for (int i = 0; i < 3; ++i) Press(VK_DOWN);
    EXPECT_TRUE(FirstRowShows(box, {u"Line 04"}));
    Press(VK_END);  // the last lines: the screen shows about 16 of the 40
    EXPECT_TRUE(FirstRowShows(box, {u"Line 2", u"Line 3"}));
    Press(VK_HOME);
    EXPECT_TRUE(FirstRowShows(box, {u"Line 01"}));
    Press(VK_RETURN);
  });
  int result = MessageBox(dialog_, text.c_str(), u"Long", MB_OK);
  driver.join();
  display_link::SetScreenSize(before);
  EXPECT_EQ(result, IDOK);
}
