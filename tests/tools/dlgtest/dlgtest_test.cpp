// dlgtest driven as a person at a terminal drives it: through a pseudo-
// terminal, waiting for what it draws before pressing keys.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/terminal/pty_session.h"
#include "tests/support/child_process.h"

namespace {

constexpr int kWaitMs = 10000;
const std::string kScript = std::string(QUINTARA_SOURCE_DIR) + "/resources/kalVNCCfg.rc";

struct Finished {
  int status;
  std::string output;
};

// Runs dlgtest with `args` on a terminal of 86 x 24 and lets it end by itself.
Finished RunToEnd(std::vector<std::string> args) {
  args.insert(args.begin(), DLGTEST_PATH);
  PtySession pty;
  EXPECT_TRUE(pty.StartProgram(86, 24, args));
  int status = pty.WaitExit(kWaitMs);
  return {status, pty.output()};
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    char name[] = "/tmp/dlgtest_XXXXXX";
    int fd = mkstemp(name);
    path_ = name;
    close(fd);
    std::ofstream(path_) << text;
  }
  ~TempFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

TEST(Dlgtest, EnterAndEscapeEndTheDialogWithItsResult) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    int want;
  } cases[] = {
      {"Enter presses OK", {"\r"}, 1},
      {"Escape cancels", {"\x1b"}, 2},
      {"tabbing, typing and Space first, then Escape", {"\t", "ab\xc3\xa9", "\t", "\x1b[Z", " ", "\x1b"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty;
    ASSERT_TRUE(pty.StartProgram(86, 24, {DLGTEST_PATH, kScript, "30005"}));
    ASSERT_TRUE(pty.WaitForOutput("Enable file transfers", kWaitMs)) << pty.output();
    for (const auto& key : c.keys) {
      size_t seen = pty.output().size();
      pty.Write(key);
      // Each key changes something on the screen (the focus, a text, a
      // check mark) except the last, which ends the program.
      if (&key != &c.keys.back()) {
        EXPECT_TRUE(pty.WaitForMoreOutput(seen, kWaitMs)) << testing::PrintToString(key);
      }
      // The first Tab goes to the primary password edit: the cursor shows there.
      if (&key == &c.keys.front() && key == "\t") {
        EXPECT_TRUE(pty.WaitForOutput("\x1b[?25h", kWaitMs, seen)) << testing::PrintToString(pty.output().substr(seen));
      }
    }
    int status = pty.WaitExit(kWaitMs);
    EXPECT_EQ(ExitCode(status), c.want) << pty.output();
  }
}

TEST(Dlgtest, ARefusedKeyRingsTheBell) {
  PtySession pty;
  ASSERT_TRUE(pty.StartProgram(86, 24, {DLGTEST_PATH, kScript, "30005"}));
  ASSERT_TRUE(pty.WaitForOutput("Enable file transfers", kWaitMs)) << pty.output();
  // Tab to the digits-only time-out field.
  for (int i = 0; i < 5; ++i) {
    size_t seen = pty.output().size();
    pty.Write("\t");
    ASSERT_TRUE(pty.WaitForMoreOutput(seen, kWaitMs));
  }
  size_t seen = pty.output().size();
  pty.Write("7");
  ASSERT_TRUE(pty.WaitForOutput("7", kWaitMs, seen));
  EXPECT_EQ(pty.output().find('\a', seen), std::string::npos);
  seen = pty.output().size();
  pty.Write("x");
  EXPECT_TRUE(pty.WaitForOutput("\a", kWaitMs, seen)) << testing::PrintToString(pty.output().substr(seen));
  pty.Write("\x1b");
  EXPECT_EQ(ExitCode(pty.WaitExit(kWaitMs)), 2) << pty.output();
}

// The cell (zero-based column and row) where `word` first shows in the
// golden picture of the dialog at 86 x 24.
bool FindInGolden(const std::string& word, int* column, int* row) {
  std::ifstream in(std::string(QUINTARA_SOURCE_DIR) + "/tests/tools/dlgtest/snapshots/30005_86x24.txt");
  std::string line;
  for (int r = 0; std::getline(in, line) && line != "-- background"; ++r) {
    size_t at = line.find(word);
    if (at == std::string::npos) continue;
    // Columns count characters, not bytes (the frame is drawn in UTF-8).
    int c = 0;
    for (size_t i = 0; i < at; ++i) c += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    *column = c;
    *row = r;
    return true;
  }
  return false;
}

TEST(Dlgtest, ClickingOkOrCancelEndsTheDialog) {
  for (auto [word, want] : {std::pair<std::string, int>{"OK", 1}, {"Cancel", 2}}) {
    SCOPED_TRACE(word);
    int column = 0, row = 0;
    ASSERT_TRUE(FindInGolden(word, &column, &row));
    PtySession pty;
    ASSERT_TRUE(pty.StartProgram(86, 24, {DLGTEST_PATH, kScript, "30005"}));
    ASSERT_TRUE(pty.WaitForOutput("Enable file transfers", kWaitMs)) << pty.output();
    // A left-button press and release in the SGR form, one-based.
    std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    pty.Write("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
    EXPECT_EQ(ExitCode(pty.WaitExit(kWaitMs)), want) << pty.output();
  }
}

TEST(Dlgtest, ResizingRedrawsAndATooSmallTerminalSaysSo) {
  PtySession pty;
  ASSERT_TRUE(pty.StartProgram(86, 24, {DLGTEST_PATH, kScript, "30005"}));
  ASSERT_TRUE(pty.WaitForOutput("Enable file transfers", kWaitMs)) << pty.output();
  size_t seen = pty.output().size();
  pty.Resize(60, 20);
  ASSERT_TRUE(pty.WaitForOutput("too small", kWaitMs, seen)) << pty.output().substr(seen);
  seen = pty.output().size();
  pty.Resize(80, 24);
  ASSERT_TRUE(pty.WaitForOutput("Enable file transfers", kWaitMs, seen)) << pty.output().substr(seen);
  pty.Write("\r");
  EXPECT_EQ(ExitCode(pty.WaitExit(kWaitMs)), 1) << pty.output();
}

TEST(Dlgtest, ATooSmallTerminalSaysHowToLeaveAndEscapeDoes) {
  PtySession pty;
  ASSERT_TRUE(pty.StartProgram(50, 20, {DLGTEST_PATH, kScript, "30005"}));
  ASSERT_TRUE(pty.WaitForOutput("Escape", kWaitMs)) << pty.output();
  pty.Write("\x1b");
  EXPECT_EQ(ExitCode(pty.WaitExit(kWaitMs)), 2) << pty.output();
}

TEST(Dlgtest, SnapshotPrintsPlainTextAndExitsWithZero) {
  Finished run = RunToEnd({kScript, "30005", "--snapshot"});
  EXPECT_EQ(ExitCode(run.status), 0) << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.output.rfind("┌", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("Log information to log file"), std::string::npos);
  EXPECT_NE(run.output.find("Cancel"), std::string::npos);
}

TEST(Dlgtest, BadInputEndsWithCodeThreeAndSaysWhat) {
  TempFile bad("#define IDD_X 5\nIDD_X DIALOGEX 0, 0, 10, 10\nSTYLE WS_POPUP |\nBEGIN\n");
  TempFile binary(std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0", 11));
  TempFile utf16(std::string("\xFF\xFE#\0d\0", 6));
  const std::string templates = "its dialog templates are 67 (IDD_PROGRESS), 30005 (IDD_KALVNCCFG_DIALOG)";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int want;
    std::vector<std::string> messages;
  } cases[] = {
      {"missing file", {"/nonexistent/x.rc", "30005"}, 3, {"/nonexistent/x.rc"}},
      {"malformed script", {bad.path(), "5"}, 3, {bad.path() + ":"}},
      {"a directory", {QUINTARA_SOURCE_DIR "/resources", "30005"}, 3, {"resources is a directory"}},
      {"a binary file", {binary.path(), "30005"}, 3, {binary.path() + " is a binary file"}},
      {"UTF-16 text", {utf16.path(), "30005"}, 3, {"UTF-16", "UTF-8"}},
      {"unknown id", {kScript, "999"}, 3, {"no dialog template 999", templates}},
      {"unknown name", {kScript, "IDD_NONE"}, 3, {"IDD_NONE", templates}},
      {"a name that is no dialog", {kScript, "IDC_PASSWORD"}, 3, {"no dialog template IDC_PASSWORD", templates}},
      {"no id", {kScript}, 3, {"usage"}},
      {"help", {"--help"}, 0, {"usage: dlgtest SCRIPT.rc ID", "Exit status:", "  4      no display"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Finished run = RunToEnd(c.args);
    EXPECT_EQ(ExitCode(run.status), c.want) << run.output;
    for (const std::string& m : c.messages) EXPECT_NE(run.output.find(m), std::string::npos) << m << " in " << run.output;
  }
}

TEST(Dlgtest, WithoutADisplayAPersonCanUseItEndsAtOnceWithCodeFour) {
  // The headless display shows nothing and takes no keys: nobody could end
  // the dialog. Codes 1 and 2 would be taken for OK and Cancel.
  setenv("DEVICE_DISPLAY", "headless", 1);
  Finished run = RunToEnd({kScript, "30005"});
  unsetenv("DEVICE_DISPLAY");
  EXPECT_EQ(ExitCode(run.status), 4) << run.output;
  EXPECT_NE(run.output.find("DEVICE_DISPLAY=headless shows nothing"), std::string::npos) << run.output;

  // Not on a terminal at all.
  ChildResult piped = RunChild(DLGTEST_PATH, {kScript, "30005"});
  EXPECT_EQ(piped.exitCode, 4);
  EXPECT_EQ(piped.err, "dlgtest: no display: standard input and output are not a terminal; run it in one\n");
}

TEST(Dlgtest, SymbolicNamesAndUnknownControlClasses) {
  TempFile script(
      "#define IDD_HIDDEN 7\n#define IDC_LIST 9\n"
      "IDD_HIDDEN DIALOGEX 0, 0, 120, 40\n"
      "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\n"  // no WS_VISIBLE
      "CAPTION \"Hidden\"\n"
      "BEGIN\n"
      "    LTEXT \"Names\", -1, 5, 5, 40, 8\n"
      "    CONTROL \"\", IDC_LIST, \"SysListView32\", WS_BORDER, 5, 15, 100, 20\n"
      "END\n");
  for (const char* id : {"IDD_HIDDEN", "7"}) {
    SCOPED_TRACE(id);
    ChildResult run = RunChild(DLGTEST_PATH, {script.path(), id, "--snapshot"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Shown as a modal run shows it, and the control of an unknown class
    // is named, in its place and on standard error.
    EXPECT_NE(run.out.find("Hidden"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Names"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("SysListView32"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("control 9 has the class \"SysListView32\""), std::string::npos) << run.err;
  }
}
