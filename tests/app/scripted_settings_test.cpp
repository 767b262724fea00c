// Settings without a person: `kalVNCCfg --show`, `--set` and passwords from
// standard input, run as a script would run them, and compared with what a
// person gets from the dialog with the same clicks and keystrokes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/display/headless_testing.h"
#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "resources/resource.h"
#include "settings/vnc_server_settings.h"
#include "tests/config_dialog/program_driver.h"
#include "tests/platform/terminal/pty_session.h"
#include "tests/support/child_process.h"
#include "tests/support/settings_values.h"

namespace {

// The configuration program runs here as a child process and is judged by its exit code, its
// output and the registry it leaves. One group makes the same change twice, through the dialog in
// this process and through arguments in a second state directory, and compares the two registries.
// Another expects refused arguments to end with code 3 and change nothing. The rest cover --show
// and its way back into --set, passwords from a pipe and a terminal, and registries that cannot be
// saved or read. Test and child meet only in the stored registry, so this process closes its own
// view around each run.
constexpr int kWaitMs = 10000;

// Every value under the settings key: name -> type and bytes.
using Registry = std::map<std::u16string, std::pair<DWORD, std::vector<BYTE>>>;

Registry Dump() {
  platform_test::CloseRegistry();  // see what another process wrote
  Registry out;
  HKEY key = nullptr;
  // A missing key gives an empty map, so a test that compares two dumps should make sure that they
  // hold something.
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Both lengths go in as capacities and come out as actual lengths, so they are set anew on
    // each turn. The name's length leaves out the terminator.
    DWORD nameLength = 256, type = 0, size = 256;
    std::vector<BYTE> data(size);
    if (RegEnumValue(key, i, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    data.resize(size);
    out[std::u16string(name, nameLength)] = {type, data};
  }
  RegCloseKey(key);
  // Closed again so that this process does not hold on to a view that the next child makes stale.
  platform_test::CloseRegistry();
  return out;
}

// Turns a dump into text so that a failed comparison prints readable names, types and bytes. The
// map is sorted by name, so equal registries give equal text.
std::string Describe(const Registry& r) {
  std::ostringstream s;
  for (auto& [name, value] : r) {
    s << CString(name.c_str()).ToUtf8() << " type " << value.first << ":";
    // Without the cast a BYTE would be printed as a character.
    for (BYTE b : value.second) s << ' ' << static_cast<int>(b);
    s << '\n';
  }
  return s.str();
}

ChildResult Kal(const std::vector<std::string>& args, const std::string& input = "") {
  // Closed before and after the run, so that neither process works from values the other has since
  // changed.
  platform_test::CloseRegistry();
  ChildOptions options;
  options.input = input;
  ChildResult r = RunChild(KALVNCCFG_PATH, args, options);
  platform_test::CloseRegistry();
  return r;
}

bool Has(const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; }

// `--set` with what --show printed, passwords left out.
std::vector<std::string> SetArgumentsFrom(const std::string& shown) {
  // The lines of --show already have the KEY=VALUE form that --set takes. The two password lines
  // are dropped because they say only set, unset or empty, and --set refuses a password.
  std::vector<std::string> args{"--set"};
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);)
    if (!Has(line, "password")) args.push_back(line);
  return args;
}

// ---- --set against the dialog ----

struct SameCase {
  const char* name;
  // DWORD values put into the registry before each of the two runs, so both start from the same
  // state.
  std::vector<std::pair<const char16_t*, DWORD>> stored;
  std::function<void(ProgramTest&)> person;  // ends before OK
  // The command line that must have the same effect as the person's clicks and keys.
  std::vector<std::string> args;
  std::string input;
};
// GoogleTest prints a parameter through this function; without it a failure would show the struct
// as raw bytes.
void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

// ProgramTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SameAsTheDialogTest : public ProgramTest, public ::testing::WithParamInterface<SameCase> {};

void Click(ProgramTest& t, int id) { headless::Click(t.Control(id)); }
void TypeTimeout(ProgramTest& t, const CString& digits) {
  headless::Click(t.Control(IDC_INACTIVITY_TIMEOUT));
  // Home and then Shift+End select the whole field, so the digits replace the value shown there
  // and are not added to it.
  headless::Key(VK_HOME);
  headless::Key(VK_END, headless::kShift);
  headless::Type(digits);
}

TEST_P(SameAsTheDialogTest, GivesAByteIdenticalRegistry) {
  const SameCase& c = GetParam();
  for (auto& [name, value] : c.stored) SetDword(name, value);
  RunProgram([&] {
    ASSERT_NE(Dialog(), nullptr);
    c.person(*this);
    headless::Key(VK_RETURN);
    AnswerBoxesUntilEnd();  // an empty-password warning, if the case brings one
  });
  Registry byPerson = Dump();
  // An ASSERT inside the lambda above leaves only the lambda. This one stops the test if the
  // dialog saved nothing, as two empty dumps would compare equal.
  ASSERT_FALSE(byPerson.empty());

  // The scripted run gets a directory of its own, so it starts from the stored values and not from
  // what the dialog has just saved.
  TempStateDir second;
  for (auto& [name, value] : c.stored) SetDword(name, value);
  ChildResult scripted = Kal(c.args, c.input);
  EXPECT_EQ(scripted.exitCode, 0) << scripted.err;
  Registry byScript = Dump();
  EXPECT_EQ(Describe(byScript), Describe(byPerson));
}

// A --set without keys is refused, so cases in which the person changes nothing name a key with
// the value it already shows: http-server is on by default, and file-transfers is shown as off
// even when 1 is stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameAsTheDialogTest,
    ::testing::Values(
        SameCase{"NothingChanged", {}, [](ProgramTest&) {}, {"--set", "http-server=on"}, ""},
        SameCase{"HttpServerOff", {}, [](ProgramTest& t) { Click(t, IDC_ENABLE_HTTPD); }, {"--set", "http-server=0"}, ""},
        // R3: log-detailed first, then log-to-file off keeps its mark.
        SameCase{"LoggingRule",
                 {},
                 [](ProgramTest& t) {
                   // The order matters: log-detailed can be changed only while log-to-file is on,
                   // so it is clicked first. The arguments follow the same order.
                   Click(t, IDC_LOG_DETAILED);
                   Click(t, IDC_LOG_TO_FILE);
                 },
                 {"--set", "log-detailed=true", "log-to-file=off"},
                 ""},
        // R1 with 109's state kept while disabled.
        SameCase{"BlockRemoteInputKeepsLocalActivity",
                 {{u"LocalInputsPriority", 1}},
                 [](ProgramTest& t) { Click(t, IDC_BLOCK_REMOTE_INPUT); },
                 {"--set", "block-remote-input=on", "block-on-local-activity=on"},
                 ""},
        // R2, and the time-out parsed as the dialog parses it.
        SameCase{"LocalActivityWithTimeout",
                 {},
                 [](ProgramTest& t) {
                   // The time-out can be changed only while this box is on, so the click comes
                   // before the typing.
                   Click(t, IDC_BLOCK_ON_LOCAL_ACTIVITY);
                   TypeTimeout(t, u"0012");
                 },
                 {"--set", "block-on-local-activity=on", "inactivity-timeout=0012"},
                 ""},
        SameCase{"TimeoutBeyond32Bits",
                 {{u"LocalInputsPriority", 1}},
                 [](ProgramTest& t) { TypeTimeout(t, u"99999999999"); },
                 {"--set", "inactivity-timeout=99999999999"},
                 ""},
        // R1 off again restores 109 and the time-out.
        SameCase{"BlockRemoteInputOnAndOff",
                 {{u"InputsEnabled", 0}, {u"LocalInputsPriority", 1}},
                 [](ProgramTest& t) {
                   // InputsEnabled is stored as 0, so the box starts checked and this click clears
                   // it. Only then can the time-out be edited.
                   Click(t, IDC_BLOCK_REMOTE_INPUT);
                   TypeTimeout(t, u"45");
                 },
                 {"--set", "block-remote-input=off", "inactivity-timeout=45"},
                 ""},
        SameCase{"StoredValuesOtherThanZeroOrOne",
                 {{u"EnableHTTPDaemon", 7}, {u"LocalInputsPriority", 7}, {u"EnableFileTransfers", 1}},
                 [](ProgramTest&) {},
                 {"--set", "file-transfers=off"},
                 ""},
        // Passwords: the device code page, then DES, as typed in the dialog.
        SameCase{"Passwords",
                 {},
                 [](ProgramTest&) {
                   // No click comes first, because the dialog opens with the password field ready
                   // for typing. The accented letter is typed as U+00E9 here and reaches the
                   // script as the UTF-8 bytes C3 A9; both must end as the same stored password.
                   headless::Type(u"s3cr\u00e9t");
                   headless::Key(VK_TAB);
                   headless::Type(u"View 1!");
                 },
                 {"--password-stdin", "--view-only-password-stdin"},
                 "s3cr\xc3\xa9t\nView 1!\n"},
        SameCase{"LongAndEmptyPasswords",
                 {},
                 [](ProgramTest&) {
                   // Ten characters, of which eight count: the field refuses the ninth and tenth,
                   // and the script cuts its line to the same abcdefgh.
                   headless::Type(u"abcdefghij");
                   headless::Key(VK_TAB);
                   // Deletes the selected placeholder and leaves the field empty, which matches
                   // the empty second line of the input. The warning this brings up is answered
                   // after Enter.
                   headless::Key(VK_BACK);
                 },
                 {"--password-stdin", "--view-only-password-stdin"},
                 "abcdefghij\r\n\n"}),
    [](const ::testing::TestParamInfo<SameCase>& info) { return std::string(info.param.name); });

// ---- refused keys ----

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> said;  // words the message must hold
  std::string input = "";         // standard input
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  // The member state_ is built before SetUp and destroyed after TearDown. The registry is thus
  // closed once the new directory is in place and again before that directory goes.
  void SetUp() override { platform_test::CloseRegistry(); }
  void TearDown() override { platform_test::CloseRegistry(); }
  TempStateDir state_;
};

TEST_P(RefusedTest, WritesNothingAndSaysWhy) {
  const RefusedCase& c = GetParam();
  // A configuration to keep: DebugLevel 10 shows log-detailed on.
  ASSERT_EQ(Kal({"--set", "log-detailed=on", "http-server=off"}).exitCode, 0);
  // The stored values differ from what several cases ask for: http-server is off here, and some
  // cases put a valid http-server=on beside the bad argument. If the good part were saved, the
  // dumps would differ.
  Registry before = Dump();
  ChildResult r = Kal(c.args, c.input);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  for (const std::string& word : c.said) EXPECT_TRUE(Has(r.err, word)) << word << " in " << r.err;
  // The reason goes to standard error only, so a script that captures standard output gets nothing
  // it could take for settings.
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(Describe(Dump()), Describe(before));
}

// A key whose control is disabled is refused when its value would change: log-detailed is stored
// as on, so off is a change, and so is 9 for a time-out of 3. The placeholder case has nine
// characters, but only eight count, which leaves exactly the eight tildes. In the control
// character case the valid http-server=on must not be saved either.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTest,
    ::testing::Values(
        RefusedCase{"LogDetailedWhileLogToFileOff", {"--set", "log-to-file=off", "log-detailed=off"}, {"log-to-file is on"}},
        RefusedCase{"TimeoutWhileLocalActivityOff", {"--set", "inactivity-timeout=9"}, {"block-on-local-activity is on"}},
        RefusedCase{"LocalActivityWhileRemoteInputBlocked",
                    {"--set", "http-server=on", "block-remote-input=on", "block-on-local-activity=on"},
                    {"block-remote-input is off"}},
        RefusedCase{"FileTransfers", {"--set", "file-transfers=on"}, {"never"}},
        RefusedCase{"NegativeTimeout", {"--set", "block-on-local-activity=on", "inactivity-timeout=-5"}, {"digits"}},
        RefusedCase{"UnknownKey", {"--set", "http-server=on", "colour=blue"}, {"colour", "block-on-local-activity"}},
        RefusedCase{"BadValue", {"--set", "http-server=maybe"}, {"on, off, 1, 0, true or false"}},
        RefusedCase{"BadTimeout", {"--set", "inactivity-timeout=3s"}, {"digits"}},
        RefusedCase{"NotKeyValue", {"--set", "http-server"}, {"KEY=VALUE"}},
        RefusedCase{"PasswordOnTheCommandLine", {"--set", "password=secret"}, {"--password-stdin"}},
        RefusedCase{"SetWithoutKeys", {"--set"}, {"KEY=VALUE"}},
        RefusedCase{"ShowWithSet", {"--show", "--set", "http-server=on"}, {"--show"}},
        RefusedCase{"UnknownOption", {"--frobnicate"}, {"--help"}},
        RefusedCase{"NoPasswordOnStdin", {"--password-stdin"}, {"no password"}},
        RefusedCase{"NoViewOnlyPasswordOnStdin",
                    {"--password-stdin", "--view-only-password-stdin"},
                    {"no view-only password"},
                    "first\n"},
        // Eight tildes in the field mean "unchanged": refused, not silently ignored.
        RefusedCase{"PlaceholderAsPassword", {"--password-stdin"}, {"unchanged"}, "~~~~~~~~x\n"},
        RefusedCase{"ControlCharacterInPassword", {"--set", "http-server=on", "--password-stdin"}, {"control"},
                    "a\tb\n"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// ---- --show, the round trip, passwords, a refused save ----

class ScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override { platform_test::CloseRegistry(); }
  void TearDown() override { platform_test::CloseRegistry(); }
  TempStateDir state_;
};

TEST_F(ScriptedTest, ShowPrintsWhatTheDialogShowsAndWritesNothing) {
  ChildResult empty = Kal({"--show"});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out,
            "http-server=on\nlog-to-file=on\nlog-detailed=off\nblock-remote-input=off\n"
            "block-on-local-activity=off\ninactivity-timeout=3\nfile-transfers=off\npassword=unset\n"
            "view-only-password=unset\n");
  // Not even an empty registry.
  struct stat st;
  EXPECT_NE(stat((state_.path() + "/registry.db").c_str(), &st), 0);

  // The first line sets a password and the second, an empty one, stores an empty view-only
  // password. Together with the fresh registry above, this covers unset, set and empty.
  ASSERT_EQ(Kal({"--password-stdin", "--view-only-password-stdin"}, "pw\n\n").exitCode, 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Values that --show has to interpret: 7 counts as on, InputsEnabled 0 means that remote input
  // is blocked, 0xFFFFFFFF is printed as the signed number -1, DebugMode 1 shows log-to-file off,
  // DebugLevel 10 shows log-detailed on, and file transfers stay off whatever is stored.
  const std::pair<const char16_t*, DWORD> stored[] = {
      {u"EnableHTTPDaemon", 7}, {u"InputsEnabled", 0}, {u"LocalInputsPriority", 1}, {u"LocalInputsPriorityTime", 0xFFFFFFFF},
      {u"DebugMode", 1}, {u"DebugLevel", 10}, {u"EnableFileTransfers", 1}};
  for (auto& [name, value] : stored)
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  ChildResult shown = Kal({"--show"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "http-server=on\nlog-to-file=off\nlog-detailed=on\nblock-remote-input=on\n"
            "block-on-local-activity=on\ninactivity-timeout=-1\nfile-transfers=off\npassword=set\n"
            "view-only-password=empty\n");
  // Shown values are given back unchanged, disabled controls included.
  std::vector<std::string> args = SetArgumentsFrom(shown.out);
  Registry before = Dump();
  ChildResult back = Kal(args);
  EXPECT_EQ(back.exitCode, 0) << back.err;
  Registry after = Dump();
  // What OK writes for what is shown: 7 saved as 1, DebugMode 1 (unchecked)
  // as 0, file transfers as 0.
  before[u"EnableHTTPDaemon"].second = LittleEndian(1);
  before[u"DebugMode"].second = LittleEndian(0);
  before[u"EnableFileTransfers"].second = LittleEndian(0);
  // Apart from the three values adjusted above, all must match to the byte, the time-out of
  // 0xFFFFFFFF and both passwords included.
  EXPECT_EQ(Describe(after), Describe(before));
}

TEST_F(ScriptedTest, ShowThenSetIsANoOpThatSucceeds) {
  // All four differ from the defaults on, off, 3 and off, so a value that fell back to its default
  // on the way would show up below.
  ASSERT_EQ(Kal({"--set", "http-server=off", "block-on-local-activity=on", "inactivity-timeout=30", "log-detailed=on"})
                .exitCode,
            0);
  Registry before = Dump();
  ChildResult shown = Kal({"--show"});
  ASSERT_EQ(shown.exitCode, 0);
  std::vector<std::string> args = SetArgumentsFrom(shown.out);
  ChildResult back = Kal(args);
  EXPECT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(Describe(Dump()), Describe(before));
}

TEST_F(ScriptedTest, PasswordsFromAPipeSayWhatCountsAndWarnAboutAnEmptyOne) {
  ChildResult r = Kal({"--password-stdin", "--view-only-password-stdin"}, "abcdefghij\n\n");
  // Both remarks are only warnings: the passwords are saved and the exit code is 0.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "only the first 8 count")) << r.err;
  CString warning;
  // The text comes from the program's string resources, so the test follows any change of its
  // wording.
  warning.LoadString(IDS_PASSWORD_WARNING);
  EXPECT_TRUE(Has(r.err, warning.ToUtf8())) << r.err;
  EXPECT_EQ(StoredSetting(u"Password"), EncodedPassword(u"abcdefgh"));
  // An empty password is stored as an encoded value, which is not the same as having no value.
  EXPECT_EQ(StoredSetting(u"PasswordViewOnly"), EncodedPassword(u""));

  // Bytes that are not UTF-8 would store some other password.
  ChildResult broken = Kal({"--password-stdin"}, "ab\xff\n");
  // The byte FF cannot occur in UTF-8, so the line is refused and the password saved before stays.
  EXPECT_EQ(broken.exitCode, 3);
  EXPECT_TRUE(Has(broken.err, "UTF-8")) << broken.err;
  EXPECT_EQ(StoredSetting(u"Password"), EncodedPassword(u"abcdefgh"));
}

TEST_F(ScriptedTest, PasswordsFromATerminalAreAskedTwiceWithoutEchoAndAMismatchIsRefused) {
  {
    // The session lives in its own block, so it is over before the registry is read.
    PtySession pty;
    ASSERT_TRUE(pty.StartProgram(80, 24, {KALVNCCFG_PATH, "--password-stdin"}));
    // The test waits for the prompt before it types. Keys sent earlier could be echoed by the
    // terminal while the program has not yet turned echo off, and the check for the password in
    // the output would fail.
    ASSERT_TRUE(pty.WaitForOutput("password: ", kWaitMs)) << pty.output();
    pty.Write("Se3cret\r");
    ASSERT_TRUE(pty.WaitForOutput("Again", kWaitMs)) << pty.output();
    pty.Write("Se3cret\r");
    EXPECT_EQ(WEXITSTATUS(pty.WaitExit(kWaitMs)), 0) << pty.output();
    EXPECT_FALSE(Has(pty.output(), "Se3cret")) << pty.output();
  }
  // This child was not started through Kal, so the registry has to be closed here by hand.
  platform_test::CloseRegistry();
  EXPECT_EQ(StoredSetting(u"Password"), EncodedPassword(u"Se3cret"));
  {
    PtySession pty;
    ASSERT_TRUE(pty.StartProgram(80, 24, {KALVNCCFG_PATH, "--password-stdin"}));
    ASSERT_TRUE(pty.WaitForOutput("password: ", kWaitMs)) << pty.output();
    pty.Write("one\r");
    ASSERT_TRUE(pty.WaitForOutput("Again", kWaitMs)) << pty.output();
    pty.Write("two\r");
    EXPECT_EQ(WEXITSTATUS(pty.WaitExit(kWaitMs)), 3) << pty.output();
    EXPECT_TRUE(Has(pty.output(), "differ")) << pty.output();
    EXPECT_TRUE(pty.Modes().c_lflag & ECHO);  // echo given back
  }
  platform_test::CloseRegistry();
  // The mismatch must leave the password from the first session in place.
  EXPECT_EQ(StoredSetting(u"Password"), EncodedPassword(u"Se3cret"));
}

// Reads in binary mode so that files can be compared byte for byte; a file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ScriptedTest, ARefusedSaveExitsWithItsCodeAndLeavesTheOldSettingsWhole) {
  ASSERT_EQ(Kal({"--set", "http-server=off"}).exitCode, 0);
  std::string dir = state_.path();
  std::string db = dir + "/registry.db";
  std::string before = ReadFile(db);
  // A registry its user may read but not write (root writes anything, so
  // then the program runs as another user who owns the read-only files).
  bool root = geteuid() == 0;
  if (root) {
    // The child's user must own both, because the modes set below give access to the owner alone.
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(db.c_str(), 65534, 65534), 0);
  }
  // The directory is made read-only too; otherwise a save that writes a new file and renames it
  // over the old one could still succeed.
  ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
  ASSERT_EQ(chmod(db.c_str(), 0400), 0);
  platform_test::CloseRegistry();
  ChildOptions options;
  options.asUnprivileged = root;
  ChildResult r = RunChild(KALVNCCFG_PATH, {"--set", "http-server=on", "log-detailed=on"}, options);
  // Access is given back before the result is checked or the test skipped, so the file can be read
  // below and the directory removed afterwards.
  chmod(dir.c_str(), 0700);
  chmod(db.c_str(), 0600);
  if (root) {
    ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
    ASSERT_EQ(chown(db.c_str(), 0, 0), 0);
  }
  // Set when the child could not be run as asked; its exit code then says nothing about the save.
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.exitCode, 4) << r.err;
  CString format;
  format.LoadString(IDS_SAVE_FAILED);
  std::string text = format.ToUtf8();
  // Compares only the start of the message, at most 20 characters and none from the first percent
  // sign on, since the program fills in the rest.
  EXPECT_TRUE(Has(r.err, text.substr(0, std::min<size_t>(20, text.find('%'))))) << r.err;
  EXPECT_EQ(ReadFile(db), before);
  EXPECT_EQ(StoredSetting(u"EnableHTTPDaemon"), LittleEndian(0));

  // A damaged registry is neither shown as defaults nor written.
  std::string damaged(8192, 'x');
  // The temporary stream closes at the end of this statement, so the whole file is written before
  // the child starts.
  std::ofstream(db, std::ios::binary | std::ios::trunc) << damaged;
  ChildResult shown = Kal({"--show"});
  EXPECT_EQ(shown.exitCode, 4) << shown.out;
  EXPECT_TRUE(shown.out.empty());
  ChildResult set = Kal({"--set", "http-server=on"});
  EXPECT_EQ(set.exitCode, 4) << set.err;
  // The refused --set must leave even a damaged file exactly as it was, and not replace it with a
  // new registry.
  EXPECT_EQ(ReadFile(db), damaged);
}

}  // namespace
