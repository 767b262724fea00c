// dlgtest driven as a person at a terminal drives it: through a pseudo-
// terminal, waiting for what it draws before pressing keys.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/terminal/pty_session.h"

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
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int want;
    std::string message;
  } cases[] = {
      {"missing file", {"/nonexistent/x.rc", "30005"}, 3, "/nonexistent/x.rc"},
      {"malformed script", {bad.path(), "5"}, 3, bad.path() + ":"},
      {"unknown id", {kScript, "999"}, 3, "999"},
      {"id not a number", {kScript, "abc"}, 3, "abc"},
      {"no id", {kScript}, 3, "usage"},
      {"help", {"--help"}, 0, "usage: dlgtest SCRIPT.rc ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Finished run = RunToEnd(c.args);
    EXPECT_EQ(ExitCode(run.status), c.want) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}
