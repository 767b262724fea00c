// The configuration dialog as a person meets it: what it shows for what the
// registry holds, how its controls depend on each other, and what OK and
// Cancel leave in the registry.
#include <gtest/gtest.h>

#include "platform/framework/afxwin.h"
#include "platform/display/headless_testing.h"
#include "resources/resource.h"
#include "tests/config_dialog/program_driver.h"
#include "tests/support/settings_values.h"

namespace {

using ConfigDialogTest = ProgramTest;

// Nothing is stored beforehand, so what the dialog shows are its defaults. The controls are
// checked inside the lambda, while the dialog is open; the registry is checked after RunProgram
// returns, to see what closing by Escape left behind.
TEST_F(ConfigDialogTest, EmptyRegistryShowsTheDefaultsByTheRulesAndEscapeWritesNothing) {
  RunProgram([&] {
    // A failed ASSERT leaves only the lambda, not the test: the checks after RunProgram still run
    // and can fail as well.
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(headless::State(Dialog()).text, kDialogTitle);
    struct Expect {
      int id;
      bool checked;
      bool enabled;
    };
    // The enabled column follows the check marks: logging to a file is on, so the detailed box is
    // usable; remote input is not blocked, so the local-activity box is usable too. The last two
    // controls are both unchecked and disabled.
    const Expect expected[] = {{IDC_ENABLE_HTTPD, true, true},
                               {IDC_LOG_TO_FILE, true, true},
                               {IDC_LOG_DETAILED, false, true},
                               {IDC_BLOCK_REMOTE_INPUT, false, true},
                               {IDC_BLOCK_ON_LOCAL_ACTIVITY, false, true},
                               {IDC_ENABLE_FILETRANSFERS, false, false},
                               {IDC_ENABLE_SERVICE, false, false}};
    for (const Expect& e : expected) {
      SCOPED_TRACE(e.id);
      EXPECT_EQ(Checked(e.id), e.checked);
      EXPECT_EQ(Enabled(e.id), e.enabled);
    }
    // The label and its field go together, and both depend on the local-activity box, which is
    // unchecked here. The field shows its 3 even while disabled.
    EXPECT_FALSE(Enabled(IDC_STATIC_INACTIVITY_TIMEOUT));
    EXPECT_FALSE(Enabled(IDC_INACTIVITY_TIMEOUT));
    EXPECT_EQ(Text(IDC_INACTIVITY_TIMEOUT), CString(u"3"));
    EXPECT_FALSE(Enabled(ID_HELP));
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(IDCANCEL));
    // The eight tildes are a placeholder: they show with nothing stored, and OK must not save them
    // as a password.
    EXPECT_EQ(Text(IDC_PASSWORD), CString(u"~~~~~~~~"));
    EXPECT_EQ(Text(IDC_PASSWORD_VIEWONLY), CString(u"~~~~~~~~"));
    // The first control a person can use has the focus.
    EXPECT_EQ(FocusedControl(), Control(IDC_PASSWORD));
    headless::Key(VK_ESCAPE);
  });
  EXPECT_FALSE(SettingsKeyExists());
}

// One row of the table below. The stored values go into the registry first; checked and enabled
// then list only the controls the row is about. An empty list tests nothing, as in
// NegativeTimeout, while timeout is compared for each row.
struct StoredCase {
  const char* name;
  std::vector<std::pair<const char16_t*, DWORD>> stored;
  std::vector<std::pair<int, bool>> checked;
  std::vector<std::pair<int, bool>> enabled;
  const char16_t* timeout;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredValuesTest : public ProgramTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValuesTest, AreShownByTheRules) {
  const StoredCase& c = GetParam();
  for (auto& [name, value] : c.stored) SetDword(name, value);
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    for (auto& [id, on] : c.checked) {
      SCOPED_TRACE(id);
      EXPECT_EQ(Checked(id), on);
    }
    for (auto& [id, on] : c.enabled) {
      SCOPED_TRACE(id);
      EXPECT_EQ(Enabled(id), on);
    }
    EXPECT_EQ(Text(IDC_INACTIVITY_TIMEOUT), CString(c.timeout));
    headless::Key(VK_ESCAPE);
  });
}

// InputsEnabled is shown inverted: 0 checks the block-remote-input box, which disables the
// local-activity box without clearing it. DebugMode 1 leaves logging to a file unchecked, and
// DebugLevel 10 checks the detailed box even while it is disabled. EnableFileTransfers 1 still
// shows unchecked. 0xFFFFFFFF is shown as a signed number, hence -1. The closing lambda puts each
// name into a test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValuesTest,
    ::testing::Values(
        StoredCase{"InputsDisabled",
                   {{u"InputsEnabled", 0}, {u"LocalInputsPriority", 1}, {u"LocalInputsPriorityTime", 45}},
                   {{IDC_BLOCK_REMOTE_INPUT, true}, {IDC_BLOCK_ON_LOCAL_ACTIVITY, true}},
                   {{IDC_BLOCK_ON_LOCAL_ACTIVITY, false}, {IDC_STATIC_INACTIVITY_TIMEOUT, false},
                    {IDC_INACTIVITY_TIMEOUT, false}},
                   u"45"},
        StoredCase{"LocalPriorityOn",
                   {{u"InputsEnabled", 1}, {u"LocalInputsPriority", 1}},
                   {{IDC_BLOCK_REMOTE_INPUT, false}, {IDC_BLOCK_ON_LOCAL_ACTIVITY, true}},
                   {{IDC_BLOCK_ON_LOCAL_ACTIVITY, true}, {IDC_STATIC_INACTIVITY_TIMEOUT, true},
                    {IDC_INACTIVITY_TIMEOUT, true}},
                   u"3"},
        StoredCase{"LoggingOtherValues",
                   {{u"DebugMode", 1}, {u"DebugLevel", 10}, {u"EnableFileTransfers", 1}, {u"EnableHTTPDaemon", 0}},
                   {{IDC_LOG_TO_FILE, false}, {IDC_LOG_DETAILED, true}, {IDC_ENABLE_FILETRANSFERS, false},
                    {IDC_ENABLE_HTTPD, false}},
                   {{IDC_LOG_DETAILED, false}, {IDC_ENABLE_FILETRANSFERS, false}},
                   u"3"},
        StoredCase{"NegativeTimeout", {{u"LocalInputsPriorityTime", 0xFFFFFFFF}}, {}, {}, u"-1"},
        // Values the program never writes show as checked, and the enabled
        // states follow what is shown.
        StoredCase{"OtherThanZeroOrOne",
                   {{u"EnableHTTPDaemon", 7}, {u"LocalInputsPriority", 7}},
                   {{IDC_ENABLE_HTTPD, true}, {IDC_BLOCK_ON_LOCAL_ACTIVITY, true}},
                   {{IDC_BLOCK_ON_LOCAL_ACTIVITY, true}, {IDC_STATIC_INACTIVITY_TIMEOUT, true},
                    {IDC_INACTIVITY_TIMEOUT, true}},
                   u"3"},
        StoredCase{"OtherThanZeroOrOneWhileInputsDisabled",
                   {{u"InputsEnabled", 0}, {u"LocalInputsPriority", 3}},
                   {{IDC_BLOCK_REMOTE_INPUT, true}, {IDC_BLOCK_ON_LOCAL_ACTIVITY, true}},
                   {{IDC_BLOCK_ON_LOCAL_ACTIVITY, false}, {IDC_INACTIVITY_TIMEOUT, false}},
                   u"3"}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

// Starts from the defaults: logging to a file is checked, the two blocking boxes are not.
// Disabling a control must leave its mark alone, because OK saves the marks whether or not their
// controls are enabled.
TEST_F(ConfigDialogTest, ClickRulesKeepDependentControlsConsistentAndKeepCheckStates) {
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    headless::Click(Control(IDC_LOG_DETAILED));
    EXPECT_TRUE(Checked(IDC_LOG_DETAILED));
    headless::Click(Control(IDC_LOG_TO_FILE));  // R3: off disables 133 but keeps its mark
    EXPECT_FALSE(Enabled(IDC_LOG_DETAILED));
    EXPECT_TRUE(Checked(IDC_LOG_DETAILED));
    headless::Click(Control(IDC_BLOCK_ON_LOCAL_ACTIVITY));  // R2
    EXPECT_TRUE(Enabled(IDC_INACTIVITY_TIMEOUT));
    EXPECT_TRUE(Enabled(IDC_STATIC_INACTIVITY_TIMEOUT));
    headless::Click(Control(IDC_BLOCK_REMOTE_INPUT));  // R1 on
    EXPECT_FALSE(Enabled(IDC_BLOCK_ON_LOCAL_ACTIVITY));
    // Blocking remote input outranks the local-activity box, so the time-out is disabled although
    // that box is still checked.
    EXPECT_FALSE(Enabled(IDC_INACTIVITY_TIMEOUT));
    EXPECT_TRUE(Checked(IDC_BLOCK_ON_LOCAL_ACTIVITY));
    headless::Click(Control(IDC_BLOCK_REMOTE_INPUT));  // R1 off restores both
    EXPECT_TRUE(Enabled(IDC_BLOCK_ON_LOCAL_ACTIVITY));
    EXPECT_TRUE(Enabled(IDC_INACTIVITY_TIMEOUT));
    // This is the third click on the box: on, off, on again. OK therefore saves InputsEnabled as 0
    // while the dependent controls are disabled.
    headless::Click(Control(IDC_BLOCK_REMOTE_INPUT));
    headless::Key(VK_RETURN);
  });
  // 132 off with 133 still checked; 107 checked with the disabled 109's state kept.
  EXPECT_EQ(StoredDword(u"DebugMode"), 0u);
  // The 10 comes from the mark in the disabled detailed box; without the mark OK stores 2.
  EXPECT_EQ(StoredDword(u"DebugLevel"), 10u);
  EXPECT_EQ(StoredDword(u"InputsEnabled"), 0u);
  EXPECT_EQ(StoredDword(u"LocalInputsPriority"), 1u);
}

// A stored 7 shows as a check mark, and OK writes that mark back as 1, so the old number does not
// survive a save.
TEST_F(ConfigDialogTest, ValuesOtherThanZeroOrOneAreSavedAsShown) {
  SetDword(u"EnableHTTPDaemon", 7);
  SetDword(u"LocalInputsPriority", 7);
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    headless::Key(VK_RETURN);
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
  });
  EXPECT_EQ(StoredDword(u"EnableHTTPDaemon"), 1u);
  EXPECT_EQ(StoredDword(u"LocalInputsPriority"), 1u);
}

TEST_F(ConfigDialogTest, OkWithNothingChangedWritesTheSevenValuesAndNoPassword) {
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    headless::Key(VK_RETURN);
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
  });
  // With nothing stored, OK writes the defaults out. Logging to a file becomes DebugMode 2, no
  // detail becomes DebugLevel 2, and the unchecked block-remote-input box becomes InputsEnabled 1.
  const std::pair<const char16_t*, DWORD> expected[] = {
      {u"EnableHTTPDaemon", 1}, {u"EnableFileTransfers", 0}, {u"InputsEnabled", 1}, {u"LocalInputsPriority", 0},
      {u"LocalInputsPriorityTime", 3}, {u"DebugMode", 2}, {u"DebugLevel", 2}};
  for (auto& [name, value] : expected) {
    SCOPED_TRACE(CString(name).ToUtf8());
    EXPECT_EQ(StoredDword(name), value);
  }
  EXPECT_FALSE(StoredBinary(u"Password"));
  EXPECT_FALSE(StoredBinary(u"PasswordViewOnly"));
  // Compares order and repeats as well as content: 1000 has to appear twice, and an entry added,
  // dropped or moved fails here. After Cancel the same list must be empty.
  EXPECT_EQ(positions_,
            (std::vector<int>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1000, 1001, 1002, 1003, 1104, 1900}));
}

TEST_F(ConfigDialogTest, ChangedPasswordsAreStoredEncryptedAndACharacterOutsideAsciiByItsAnsiByte) {
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    // The primary field has the focus with its text selected: typing replaces it.
    headless::Type(u"s3cr\u00e9t");
    // Tab selects the next field's text too, so typing replaces its placeholder rather than adding
    // to it.
    headless::Key(VK_TAB);
    headless::Type(u"view");
    headless::Key(VK_RETURN);
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
  });
  EXPECT_EQ(StoredBinary(u"Password"), EncodedPassword(u"s3cr\u00e9t"));
  EXPECT_EQ(StoredBinary(u"PasswordViewOnly"), EncodedPassword(u"view"));
  // The \u00e9 went in as the single byte 0xE9.
  CString ansi(u"s3cr\u00e9t");
  // Guards the first comparison: if encoding turned the accented letter into a question mark, the
  // expected value could carry the same loss and still match.
  EXPECT_NE(EncodedPassword(ansi), EncodedPassword(u"s3cr?t"));
}

// The two Returns go to different windows: the first answers the warning, the second is the
// dialog's OK. The warning does not hold the focus back, so an empty password can be saved.
TEST_F(ConfigDialogTest, ClearedPasswordStoresTheEmptyPasswordAfterItsWarning) {
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    headless::Key(VK_BACK);  // clears the selected placeholder
    EXPECT_EQ(Text(IDC_PASSWORD), CString());
    headless::Key(VK_TAB);  // the other field still holds text: warning
    HWND box = MessageBoxOver(kDialogTitle, 2000);
    ASSERT_NE(box, nullptr);
    CString warning;
    warning.LoadString(IDS_PASSWORD_WARNING);
    EXPECT_EQ(MessageText(box), warning);
    headless::Key(VK_RETURN);
    EXPECT_EQ(FocusedControl(), Control(IDC_PASSWORD_VIEWONLY));
    headless::Key(VK_RETURN);
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
  });
  // Clearing counts as a change, so Password is written; the untouched view-only placeholder is
  // not.
  EXPECT_EQ(StoredBinary(u"Password"), EncodedPassword(u""));
  EXPECT_FALSE(StoredBinary(u"PasswordViewOnly"));
}

struct TimeoutCase {
  const char16_t* typed;
  DWORD stored;
};
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << '"' << CString(c.typed).ToUtf8() << "\" -> " << c.stored; }

class TimeoutTest : public ProgramTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(TimeoutTest, TypedTextIsStoredAsItsNumber) {
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    // The time-out field is disabled by default and Tab would pass over it, so the local-activity
    // box has to be checked first.
    headless::Click(Control(IDC_BLOCK_ON_LOCAL_ACTIVITY));
    headless::Key(VK_TAB);  // into the time-out field, its text selected
    EXPECT_EQ(FocusedControl(), Control(IDC_INACTIVITY_TIMEOUT));
    // Removes the default 3, so the stored number comes from the typed text alone.
    headless::Key(VK_BACK);
    headless::Type(GetParam().typed);
    headless::Key(VK_RETURN);
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
  });
  EXPECT_EQ(StoredDword(u"LocalInputsPriorityTime"), GetParam().stored);
}

// Leading zeros do not count: 0012 is stored as 12. Eleven nines exceed a signed 32-bit number and
// are stored as its maximum, 2147483647. The x in x7 does not keep the 7 from being stored.
INSTANTIATE_TEST_SUITE_P(Cases, TimeoutTest,
                         ::testing::Values(TimeoutCase{u"0012", 12}, TimeoutCase{u"", 0},
                                           TimeoutCase{u"99999999999", 2147483647u}, TimeoutCase{u"x7", 7}));

// OK would store 0 for DebugMode once the box is unchecked, so finding the seeded 2 shows that
// Cancel dropped the click.
TEST_F(ConfigDialogTest, CancelButtonWritesNothing) {
  SetDword(u"DebugMode", 2);
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    headless::Click(Control(IDC_LOG_TO_FILE));
    headless::Click(Control(IDCANCEL));
    EXPECT_TRUE(headless::WaitForWindowGone(Dialog()));
  });
  EXPECT_EQ(StoredDword(u"DebugMode"), 2u);
  EXPECT_FALSE(StoredDword(u"DebugLevel"));
  EXPECT_TRUE(positions_.empty());
}

}  // namespace
