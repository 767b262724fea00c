// The dialog manager's keyboard interface, check boxes and focus messages.
#include "tests/platform/controls/dialog_fixture.h"
#include "tests/platform/windows/msg_recorder.h"

namespace {

// Sends keys, clicks and messages to a dialog and checks where the focus lands and which commands
// reach the dialog. Most tests start with OpenStandard, which gives them the same six controls,
// and then act through the fixture's Key and Click and read its commands_ record. The focus tests
// also watch three controls through the shared MsgRecorder. The modal test builds its own template
// and owner window, because it needs the value that the dialog call returns.
class DialogManagerTest : public DialogFixture {
 protected:
  // The order of the items is the tab order the tests count on: 10, 11, 12, OK, Cancel. The label
  // 13 has no WS_TABSTOP, so Tab passes over it.
  void OpenStandard() {
    Open({Item(10, WC_EDIT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 5, 5, 60, 14),
          Item(11, WC_BUTTON, WS_TABSTOP | BS_AUTOCHECKBOX, 5, 25, 80, 10, u"Check"),
          Item(12, WC_EDIT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 5, 40, 60, 14),
          Item(13, WC_STATIC, SS_LEFT, 5, 60, 60, 10, u"Label"),
          Item(IDOK, WC_BUTTON, WS_TABSTOP | BS_DEFPUSHBUTTON, 80, 80, 50, 14, u"OK"),
          Item(IDCANCEL, WC_BUTTON, WS_TABSTOP | BS_PUSHBUTTON, 140, 80, 50, 14, u"Cancel")});
  }
};

TEST_F(DialogManagerTest, DefaultFocusIsTheFirstTabStop) {
  OpenStandard();
  EXPECT_EQ(GetFocus(), Item(10));
  EXPECT_EQ(GetForegroundWindow(), dialog_);
}

TEST_F(DialogManagerTest, TabOrderSkipsDisabledControlsAndWraps) {
  OpenStandard();
  EnableWindow(Item(11), FALSE);
  // Each step starts from the focus the step before left, so the rows cannot be reordered. From 10
  // the disabled 11 and the label 13 are passed over: 12, OK, Cancel, then round to 10; with Shift
  // the same way back.
  struct Step {
    UINT key;
    bool shift;
    int expected;
  } steps[] = {{VK_TAB, false, 12}, {VK_TAB, false, IDOK}, {VK_TAB, false, IDCANCEL}, {VK_TAB, false, 10},
               {VK_TAB, true, IDCANCEL}, {VK_TAB, true, IDOK}, {VK_TAB, true, 12}, {VK_TAB, true, 10}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    Key(steps[i].key, steps[i].shift);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), steps[i].expected);
  }
}

TEST_F(DialogManagerTest, EnterEscapeAndCloseGiveTheirCommands) {
  OpenStandard();
  // The focus is in edit 10, so Enter goes to the default button, OK.
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  SendMessage(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  // Enter on a focused push button presses that button.
  SetFocus(Item(IDCANCEL));
  Key(VK_RETURN);
  // In order: Enter in the edit, Escape, the close command, and Enter on the focused Cancel, which
  // wins over the default button OK.
  EXPECT_EQ(commands_, (std::vector<Command>{{IDOK, BN_CLICKED, 0}, {IDCANCEL, BN_CLICKED, 0},
                                             {IDCANCEL, BN_CLICKED, 0}, {IDCANCEL, BN_CLICKED, 0}}));
}

TEST_F(DialogManagerTest, DisabledCancelButtonIgnoresEscape) {
  OpenStandard();
  // Escape stands for a press of Cancel, so while that button is disabled no command comes at all.
  EnableWindow(Item(IDCANCEL), FALSE);
  Key(VK_ESCAPE);
  EXPECT_TRUE(commands_.empty());
}

TEST_F(DialogManagerTest, AutoCheckBoxTogglesBySpaceAndClickAndNotifiesAfterTheChange) {
  OpenStandard();
  Key(VK_TAB);
  ASSERT_EQ(GetFocus(), Item(11));
  Key(VK_SPACE);
  EXPECT_EQ(SendMessage(Item(11), BM_GETCHECK, 0, 0), BST_CHECKED);
  Click(Item(11));
  EXPECT_EQ(SendMessage(Item(11), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // The third value is the check state that goes with the command. Space gives checked and the
  // click unchecked, so the box has changed before it notifies.
  EXPECT_EQ(commands_, (std::vector<Command>{{11, BN_CLICKED, BST_CHECKED}, {11, BN_CLICKED, BST_UNCHECKED}}));
  EXPECT_EQ(Painted(Item(11)), u"\u2610 Check");
}

TEST_F(DialogManagerTest, DisabledCheckBoxTakesNoClickAndKeepsItsState) {
  OpenStandard();
  // Setting the state by message sends no command either, since commands_ must still be empty at
  // the end.
  SendMessage(Item(11), BM_SETCHECK, BST_CHECKED, 0);
  EnableWindow(Item(11), FALSE);
  Click(Item(11));
  EXPECT_EQ(SendMessage(Item(11), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(commands_.empty());
}

TEST_F(DialogManagerTest, ClickOnAControlFocusesIt) {
  OpenStandard();
  Click(Item(12));
  EXPECT_EQ(GetFocus(), Item(12));
}

TEST_F(DialogManagerTest, FocusMessagesCarryTheOtherWindow) {
  OpenStandard();
  auto& rec = MsgRecorder::Instance();
  // The recorder is one shared instance, so it is cleared before use and again at the end.
  // Watching starts after the dialog is open, which keeps the first focus on 10 out of the record.
  rec.Reset();
  HWND a = Item(10), check = Item(11), b = Item(12);
  for (HWND h : {a, check, b}) rec.Watch(h, {WM_SETFOCUS, WM_KILLFOCUS});
  Key(VK_TAB);
  Key(VK_TAB);
  // Disabling the focus window leaves the focus with no window.
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  auto W = [](HWND h) { return reinterpret_cast<WPARAM>(h); };
  // WM_KILLFOCUS names the window that gains the focus and WM_SETFOCUS the one that lost it, and
  // the loss comes first. The last entry carries 0 because no window takes over from the disabled
  // edit.
  rec.Expect({{a, WM_KILLFOCUS, W(check), 0},
              {check, WM_SETFOCUS, W(a), 0},
              {check, WM_KILLFOCUS, W(b), 0},
              {b, WM_SETFOCUS, W(check), 0},
              {b, WM_KILLFOCUS, 0, 0}},
             "tab, tab, disable");
  rec.Reset();
}

TEST_F(DialogManagerTest, DialogSetFocusRestoresTheLastControlOnlyWhenNoControlHasTheFocus) {
  OpenStandard();
  Key(VK_TAB);
  ASSERT_EQ(GetFocus(), Item(11));
  SendMessage(dialog_, WM_SETFOCUS, reinterpret_cast<WPARAM>(Item(10)), 0);
  EXPECT_EQ(GetFocus(), Item(11));
  // With the focus nowhere, the dialog goes back to 11, the control that had it last, and not to
  // 10, the first tab stop.
  SetFocus(nullptr);
  SendMessage(dialog_, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(GetFocus(), Item(11));
}

TEST_F(DialogManagerTest, ModalDialogReturnsTheEndDialogResultAndReenablesItsOwner) {
  RegisterStandardControls();
  HWND owner = CreateWindowEx(0, WC_STATIC, u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 100;
  t.cy = 50;
  t.items.push_back(Item(IDCANCEL, WC_BUTTON, WS_TABSTOP, 5, 5, 40, 14, u"Cancel"));
  // Static, because the dialog procedure is a lambda converted to a plain function pointer and can
  // capture no locals.
  static bool ownerDisabledInside = false;
  INT_PTR r = DialogBoxIndirectParam(
      nullptr, &t, owner,
      [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG) {
          // Posted rather than sent, so the key waits in the queue until the modal loop runs. Its
          // Cancel command is what ends the dialog.
          PostMessage(d, WM_KEYDOWN, VK_ESCAPE, 0);
          // Keeps the owner's handle, passed in through the last argument of the call, for the
          // WM_COMMAND branch below.
          SetWindowLongPtr(d, DWLP_USER, l);
          return TRUE;
        }
        if (m == WM_COMMAND) {
          ownerDisabledInside = !IsWindowEnabled(reinterpret_cast<HWND>(GetWindowLongPtr(d, DWLP_USER)));
          EndDialog(d, LOWORD(w));
          return TRUE;
        }
        return FALSE;
      },
      reinterpret_cast<LPARAM>(owner));
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_TRUE(ownerDisabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  DestroyWindow(owner);
}

}  // namespace
