// The password fields as a careful person meets them: the placeholder never
// becomes part of a new password, however the caret got into it, and leaving
// the dialog without saving never warns about an empty field.
#include <gtest/gtest.h>

#include <functional>

#include "platform/display/headless_testing.h"
#include "resources/resource.h"
#include "tests/config_dialog/program_driver.h"
#include "tests/support/settings_values.h"

namespace {

// One way to bring the caret into the untouched placeholder and then change it. The test calls
// reach before edit, both on the person's thread while the dialog is open.
struct CaretCase {
  const char* name;
  std::function<void(ProgramTest&)> reach;  // puts the caret into the primary field
  std::function<void()> edit;               // the keys that change it
  const char16_t* stored;                   // the new password
};
void PrintTo(const CaretCase& c, std::ostream* os) { *os << c.name; }

class PlaceholderTest : public ProgramTest, public ::testing::WithParamInterface<CaretCase> {};

TEST_P(PlaceholderTest, IsReplacedWholeByTheFirstKeyThatChangesIt) {
  const CaretCase& c = GetParam();
  RunProgram([&] {
    // An ASSERT inside the lambda returns from the lambda alone, so RunProgram still closes the
    // dialog and the expectations after it still run.
    ASSERT_NE(Dialog(), nullptr);
    c.reach(*this);
    c.edit();
    headless::Key(VK_TAB);  // into the view-only field, which holds the placeholder: no warning
    headless::Key(VK_RETURN);
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
  });
  EXPECT_EQ(StoredBinary(u"Password"), EncodedPassword(c.stored));
  // The view-only field was entered but not edited, so its placeholder must not reach the registry
  // as a password.
  EXPECT_FALSE(StoredBinary(u"PasswordViewOnly"));
}

void Press(UINT key) { headless::Key(key); }

// Cases that only press keys rely on the dialog opening with the focus in the primary field.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholderTest,
    ::testing::Values(
        CaretCase{"EndBackspaceType", [](ProgramTest&) { Press(VK_END); },
                  [] {
                    // At the end of the text, Backspace must take the whole placeholder and not
                    // one character; a leftover would be stored in front of the x.
                    Press(VK_BACK);
                    headless::Type(u"x");
                  },
                  u"x"},
        CaretCase{"EndType", [](ProgramTest&) { Press(VK_END); }, [] { headless::Type(u"x"); }, u"x"},
        CaretCase{"HomeDeleteType", [](ProgramTest&) { Press(VK_HOME); },
                  [] {
                    Press(VK_DELETE);
                    headless::Type(u"ab");
                  },
                  u"ab"},
        CaretCase{"RightRightType", [](ProgramTest&) {
                    // The arrows drop the selection without changing the text, so y must still
                    // replace the whole placeholder and z then follow it, giving yz.
                    Press(VK_RIGHT);
                    Press(VK_RIGHT);
                  },
                  [] { headless::Type(u"yz"); }, u"yz"},
        CaretCase{"ClickThenType", [](ProgramTest& t) {
                    // Leaves the field and returns by mouse, twice, so the caret comes from a
                    // click and not from the selection made at opening.
                    headless::Click(t.Control(IDC_BLOCK_REMOTE_INPUT));
                    headless::Click(t.Control(IDC_PASSWORD));
                    headless::Click(t.Control(IDC_BLOCK_REMOTE_INPUT));  // and back: 107 as it was
                    headless::Click(t.Control(IDC_PASSWORD));
                  },
                  [] { headless::Type(u"x"); }, u"x"}),
    [](const ::testing::TestParamInfo<CaretCase>& info) { return std::string(info.param.name); });

struct LeaveCase {
  const char* name;
  std::function<void(ProgramTest&)> leave;
  // Counts the boxes still to come after leave has returned. A case that answers its own warning
  // inside leave therefore expects 0.
  int warnings;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingTest : public ProgramTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTest, WithAnEmptyPrimaryFieldWarnsOnlyWhenAFieldIsLeftInTheDialog) {
  const LeaveCase& c = GetParam();
  // No case expects -1, so a lambda that stops at an ASSERT before the count shows as a failure
  // here too.
  int warnings = -1;
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    headless::Key(VK_BACK);  // the selected placeholder goes: the field is empty
    ASSERT_EQ(Text(IDC_PASSWORD), CString());
    c.leave(*this);
    warnings = AnswerBoxesUntilEnd();
  });
  EXPECT_EQ(warnings, c.warnings);
  EXPECT_FALSE(SettingsKeyExists());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeavingTest,
    ::testing::Values(LeaveCase{"Escape", [](ProgramTest&) { headless::Key(VK_ESCAPE); }, 0},
                      LeaveCase{"CancelClicked", [](ProgramTest& t) { headless::Click(t.Control(IDCANCEL)); }, 0},
                      LeaveCase{"CloseBox", [](ProgramTest&) { headless::Close(); }, 0},
                      // Leaving the field inside the dialog still warns, once; then Escape.
                      LeaveCase{"MouseToACheckBox",
                                [](ProgramTest& t) {
                                  headless::Click(t.Control(IDC_BLOCK_REMOTE_INPUT));
                                  EXPECT_NE(t.MessageBoxOver(kDialogTitle, 2000), nullptr);
                                  // Enter closes the warning first; Escape then goes to the
                                  // dialog, which must end without another box.
                                  headless::Key(VK_RETURN);
                                  headless::Key(VK_ESCAPE);
                                },
                                0},
                      LeaveCase{"TabThenEscape",
                                [](ProgramTest& t) {
                                  // Tab goes to the view-only field, which still holds its
                                  // placeholder. One field empty while the other has text is what
                                  // brings the warning.
                                  headless::Key(VK_TAB);
                                  EXPECT_NE(t.MessageBoxOver(kDialogTitle, 2000), nullptr);
                                  headless::Key(VK_RETURN);
                                  headless::Key(VK_ESCAPE);
                                },
                                0}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

}  // namespace
