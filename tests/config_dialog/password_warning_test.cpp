// The empty-password warning as a person meets it while moving between the
// two password fields (and elsewhere).
#include <gtest/gtest.h>

#include "password/password_encoding.h"
#include "platform/display/headless_testing.h"
#include "resources/resource.h"
#include "tests/config_dialog/program_driver.h"

namespace {

class PasswordWarningTest : public ProgramTest {
 protected:
  // Presses `key` and answers the warning it brings, if any; true when one came.
  bool PressAndAnswer(UINT key, int modifiers = headless::kNone) {
    headless::Key(key, modifiers);
    HWND box = MessageBoxOver(kDialogTitle, 0);
    if (box == nullptr) return false;
    headless::Key(VK_RETURN);
    return true;
  }
  void Clear() {
    for (int i = 0; i < 8; ++i) headless::Key(VK_BACK);
  }
  // From the start: empties both fields (answering the one warning that
  // brings) and leaves the focus in the primary field.
  void EmptyBothFields() {
    EXPECT_FALSE(PressAndAnswer(VK_TAB));
    Clear();
    EXPECT_TRUE(PressAndAnswer(VK_TAB, headless::kShift));
    Clear();
    ASSERT_EQ(Text(IDC_PASSWORD), CString());
    ASSERT_EQ(Text(IDC_PASSWORD_VIEWONLY), CString());
  }
};

TEST_F(PasswordWarningTest, LeavingAFieldWithTextNeverWarnsAnEmptyOneWarnsWhileTheOtherHasText) {
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_FALSE(PressAndAnswer(VK_TAB));  // the placeholder counts as text
    Clear();
    EXPECT_EQ(Text(IDC_PASSWORD_VIEWONLY), CString());
    EXPECT_TRUE(PressAndAnswer(VK_TAB, headless::kShift));  // empty, the primary holds text
    EXPECT_EQ(FocusedControl(), Control(IDC_PASSWORD));    // the focus change completed
    EXPECT_FALSE(PressAndAnswer(VK_TAB));                  // primary has text: no warning
    EXPECT_TRUE(PressAndAnswer(VK_TAB));                   // empty view-only left for 107
    headless::Key(VK_ESCAPE);
  });
}

TEST_F(PasswordWarningTest, TabbingBetweenTwoEmptyFieldsWarnsOnceWhenTheSecondIsLeft) {
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    EmptyBothFields();
    EXPECT_FALSE(PressAndAnswer(VK_TAB));  // straight into the other empty field
    EXPECT_TRUE(PressAndAnswer(VK_TAB, headless::kShift));  // leaving it, back again: once
    EXPECT_FALSE(PressAndAnswer(VK_TAB));  // primary to view-only again: quiet
    EXPECT_TRUE(PressAndAnswer(VK_TAB));   // view-only to 107: once
    EXPECT_FALSE(PressAndAnswer(VK_TAB));  // nothing more
    headless::Key(VK_ESCAPE);
  });
}

TEST_F(PasswordWarningTest, OkWithBothFieldsEmptyStoresBothEmptyPasswordsWithoutAnotherWarning) {
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    EmptyBothFields();
    // The save's control lock takes the focus away to no window: no warning.
    EXPECT_FALSE(PressAndAnswer(VK_RETURN));
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
  });
  CString empty;
  char field[PASSWORD_FIELD_SIZE];
  EncodePassword(empty, field);
  std::vector<BYTE> expected(field, field + 8);
  EXPECT_EQ(StoredBinary(u"Password"), expected);
  EXPECT_EQ(StoredBinary(u"PasswordViewOnly"), expected);
}

}  // namespace

TEST_F(PasswordWarningTest, AClickBesideTheWarningOnlyRingsTheBell) {
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    for (int i = 0; i < 8; ++i) headless::Key(VK_BACK);
    headless::Key(VK_TAB);
    HWND box = MessageBoxOver(kDialogTitle, 5000);
    ASSERT_NE(box, nullptr);
    int bells = headless::Bells();
    // On the dialog's Cancel button, beneath the modal box.
    headless::Click(Control(IDCANCEL));
    EXPECT_GE(headless::Bells(bells + 1, 5000), bells + 1) << "no bell for the refused click";
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_TRUE(IsWindowVisible(Dialog()));
    // A click on the box's own button still acts.
    headless::Click(headless::FindControl(box, IDOK));
    EXPECT_TRUE(headless::WaitForWindowGone(box));
    EXPECT_TRUE(IsWindowVisible(Dialog()));
    headless::Key(VK_ESCAPE);
  });
  EXPECT_FALSE(SettingsKeyExists());
}
