// Drives TerminalIo on a real pseudo-terminal: what it writes, what it reads,
// and that the terminal gets its modes back however the program ends.
#include "platform/terminal/terminal_io.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "tests/platform/terminal/pty_session.h"

namespace {

// Limit for one wait on the child, in milliseconds. The children's own waits for input last 10000,
// so a stuck child fails the parent's wait first.
constexpr int kWaitMs = 5000;

// Ends each report with a newline, so that the parent can match a whole line and compare the full
// report text.
void Report(int fd, const std::string& text) {
  std::string line = text + "\n";
  [[maybe_unused]] ssize_t n = write(fd, line.data(), line.size());
}

// Names the key by its numeric enum value, which the parent can compute too. U+00E9 becomes
// "key<n> ch233" and a mouse event at column 4, row 2 "key<n> at4,2".
std::string Describe(const TermEvent& e) {
  std::string s = "key" + std::to_string(static_cast<int>(e.key));
  if (e.key == TermKey::Char) s += " ch" + std::to_string(static_cast<uint32_t>(e.ch));
  if (e.key == TermKey::Mouse) s += " at" + std::to_string(e.column) + "," + std::to_string(e.row);
  return s;
}

// Reading single keys needs line editing and echo switched off, so both flags must be back before
// the modes count as restored.
bool Restored(const termios& modes) { return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO); }

// Opens the terminal in the child, or reports why not and ends it.
std::unique_ptr<TerminalIo> OpenOrReport(int reportFd) {
  std::string error;
  auto io = TerminalIo::Open(&error);
  // The null result is what ends the child: each caller returns from its lambda on it, and the
  // reason is already in the report.
  if (!io) Report(reportFd, "open failed: " + error);
  return io;
}

}  // namespace

// The child's cell counts show how much each Present sent: 80 * 24 = 1920 for the first, 0 for the
// same screen again, 1 after one changed letter.
TEST(TerminalIo, WritesTheScreenThenOnlyWhatChangedAndRestoresOnExit) {
  PtySession pty;
  ASSERT_TRUE(pty.Start(80, 24, [](int report) {
    auto io = OpenOrReport(report);
    if (!io) return 1;
    CellScreen screen(io->columns(), io->rows());
    screen.PutText(2, 1, "hello", CellStyle{0x000000, 0xC0C0C0, 0});
    io->Present(screen);
    int first = io->lastWrittenCells();
    io->Present(screen);
    int second = io->lastWrittenCells();
    // Column 3 holds the "e" of "hello", which starts at column 2, so exactly one cell differs
    // from the last screen.
    screen.PutText(3, 1, "a", CellStyle{0x000000, 0xC0C0C0, 0});
    io->Present(screen, 4, 1);
    Report(report, "cells " + std::to_string(first) + " " + std::to_string(second) + " " +
                       std::to_string(io->lastWrittenCells()));
    return 0;  // the destructor restores
  }));
  ASSERT_TRUE(pty.WaitForOutput("hello", kWaitMs));
  int status = pty.WaitExit(kWaitMs);
  ASSERT_TRUE(WIFEXITED(status)) << pty.report();
  EXPECT_EQ(WEXITSTATUS(status), 0) << pty.report();
  EXPECT_EQ(pty.report(), "cells 1920 0 1\n");
  EXPECT_TRUE(Restored(pty.Modes()));
  const std::string& out = pty.output();
  // The search for the switch-off starts where mouse reporting was switched on, which proves the
  // order and not just the presence of both.
  size_t mouseOn = out.find("\x1b[?1006h");
  ASSERT_NE(mouseOn, std::string::npos);
  EXPECT_NE(out.find("\x1b[?1000l", mouseOn), std::string::npos);
  EXPECT_NE(out.rfind("\x1b[?1049l"), std::string::npos);  // left the alternate screen
}

// The child draws first and then raises the signal on itself. The parent checks two things: that
// the terminal was restored, and that the process still died of that same signal instead of
// exiting normally.
TEST(TerminalIo, CrashAndTerminationSignalsRestoreTheTerminalAndStillEndTheProcess) {
  for (int sig : {SIGSEGV, SIGABRT, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    PtySession pty;
    ASSERT_TRUE(pty.Start(80, 24, [sig](int report) {
      // These deaths are deliberate, so a zero core limit keeps them from leaving core files
      // behind.
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      auto io = OpenOrReport(report);
      if (!io) return 1;
      CellScreen screen(io->columns(), io->rows());
      screen.PutText(0, 0, "drawn", CellStyle());
      io->Present(screen);
      raise(sig);
      // Reached only if the signal did not end the process; the status check in the parent then
      // fails.
      return 0;
    }));
    int status = pty.WaitExit(kWaitMs);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer's own handler comes next for a crash and ends the
    // process with an exit code of its own.
    if (sig == SIGSEGV) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    } else
#endif
    {
      ASSERT_TRUE(WIFSIGNALED(status)) << status << " " << pty.report() << testing::PrintToString(pty.output());
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    EXPECT_TRUE(Restored(pty.Modes()));
    // Both sequences must follow the drawn text, so output from start-up cannot pass for the
    // restoring.
    size_t drawn = pty.output().find("drawn");
    ASSERT_NE(drawn, std::string::npos) << testing::PrintToString(pty.output());
    EXPECT_NE(pty.output().find("\x1b[?1000l", drawn), std::string::npos);
    EXPECT_NE(pty.output().find("\x1b[?1049l", drawn), std::string::npos);
  }
}

TEST(TerminalIo, CtrlCEndsAWaitingProgramWithTheTerminalRestored) {
  PtySession pty;
  ASSERT_TRUE(pty.Start(80, 24, [](int report) {
    auto io = OpenOrReport(report);
    if (!io) return 1;
    Report(report, "ready");
    std::vector<TermEvent> events;
    // The loop has no exit, so only the signal can end this child.
    for (;;) io->Wait(-1, events);
  }));
  // Sent before the terminal is open, the byte could kill the child under the default modes and
  // the test would prove nothing about TerminalIo.
  ASSERT_TRUE(pty.WaitForReport("ready", kWaitMs));
  pty.Write("\x03");
  int status = pty.WaitExit(kWaitMs);
  ASSERT_TRUE(WIFSIGNALED(status)) << pty.report();
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(Restored(pty.Modes()));
}

TEST(TerminalIo, DecodesKeysTextMouseAndALoneEscape) {
  PtySession pty;
  ASSERT_TRUE(pty.Start(80, 24, [](int report) {
    auto io = OpenOrReport(report);
    if (!io) return 1;
    Report(report, "ready");
    for (;;) {
      std::vector<TermEvent> events;
      // Exit code 2 marks input that never arrived, apart from 1 for a failed open.
      if (io->Wait(10000, events) == TerminalIo::WaitResult::TimedOut) return 2;
      for (auto& e : events) {
        Report(report, Describe(e));
        // The mouse click is the last input the parent sends, so it doubles as the signal to
        // finish.
        if (e.key == TermKey::Mouse) return 0;
      }
    }
  }));
  // Must build the same text as Describe does in the child.
  auto key = [](TermKey k) { return "key" + std::to_string(static_cast<int>(k)); };
  ASSERT_TRUE(pty.WaitForReport("ready", kWaitMs));
  // Each write waits for its event, so the lone Escape cannot be read
  // together with what follows it and must come from the time-out.
  pty.Write("\x1b[Z");
  ASSERT_TRUE(pty.WaitForReport(key(TermKey::BackTab), kWaitMs)) << pty.report();
  // The two UTF-8 bytes of U+00E9, which must arrive as one character, 233, and not as two.
  pty.Write("\xc3\xa9");
  ASSERT_TRUE(pty.WaitForReport(" ch233", kWaitMs)) << pty.report();
  pty.Write("\x1b");
  ASSERT_TRUE(pty.WaitForReport(key(TermKey::Escape), kWaitMs)) << pty.report();
  // An SGR mouse press of button 0 at column 5, row 3. The protocol counts from 1 and the event
  // from 0, hence "at4,2" below.
  pty.Write("\x1b[<0;5;3M");
  int status = pty.WaitExit(kWaitMs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << pty.report();
  // Comparing the whole report also rules out extra events, such as an Escape split off the front
  // of a longer sequence.
  EXPECT_EQ(pty.report(), "ready\n" + key(TermKey::BackTab) + "\n" + key(TermKey::Char) + " ch233\n" +
                              key(TermKey::Escape) + "\n" + key(TermKey::Mouse) + " at4,2\n");
}

TEST(TerminalIo, ResizeIsReportedWithTheNewSize) {
  PtySession pty;
  ASSERT_TRUE(pty.Start(80, 24, [](int report) {
    auto io = OpenOrReport(report);
    if (!io) return 1;
    Report(report, "size " + std::to_string(io->columns()) + "x" + std::to_string(io->rows()));
    std::vector<TermEvent> events;
    // A time-out only goes round again; input that nobody sent ends the child with 2.
    while (io->Wait(10000, events) != TerminalIo::WaitResult::Resized) {
      if (!events.empty()) return 2;
    }
    Report(report, "size " + std::to_string(io->columns()) + "x" + std::to_string(io->rows()));
    CellScreen screen(io->columns(), io->rows());
    // Nothing of the old picture may be reused after a resize, so all 100 * 30 = 3000 cells are
    // written.
    io->Present(screen);
    Report(report, "cells " + std::to_string(io->lastWrittenCells()));
    return 0;
  }));
  // The child must have read 80x24 before the size changes, or its first report could already show
  // the new one.
  ASSERT_TRUE(pty.WaitForReport("size 80x24\n", kWaitMs)) << pty.report();
  pty.Resize(100, 30);
  int status = pty.WaitExit(kWaitMs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << pty.report();
  EXPECT_EQ(pty.report(), "size 80x24\nsize 100x30\ncells 3000\n");
}

TEST(TerminalIo, RefusesWhatIsNotAUsableTerminal) {
  struct Case {
    const char* name;
    const char* term;
    bool stdinFromNull;
    const char* want;
  } cases[] = {
      {"input not a terminal", "xterm-256color", true, "not a terminal"},
      {"unknown terminal type", "no-such-terminal", false, "\"no-such-terminal\" is not known"},
      {"dumb terminal", "dumb", false, "TERM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty;
    ASSERT_TRUE(pty.Start(80, 24, [&c](int report) {
      // Set in the child, before the open that reads it, so the other cases keep their own value.
      setenv("TERM", c.term, 1);
      if (c.stdinFromNull) {
        int fd = open("/dev/null", O_RDONLY);
        dup2(fd, 0);
      }
      auto io = OpenOrReport(report);
      // The exit code is turned round here: 0 means that the open was refused, as wanted.
      return io ? 1 : 0;
    }));
    int status = pty.WaitExit(kWaitMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << pty.report();
    EXPECT_NE(pty.report().find(c.want), std::string::npos) << pty.report();
    // A refused open must leave the modes as it found them.
    EXPECT_TRUE(Restored(pty.Modes()));
  }
}

TEST(TerminalIo, OnEightColoursGreyTextOnGreyIsDimmedInsteadOfLost) {
  PtySession pty;
  ASSERT_TRUE(pty.Start(80, 24, [](int report) {
    setenv("TERM", "xterm", 1);  // 8 colours
    auto io = OpenOrReport(report);
    if (!io) return 1;
    Report(report, "colours " + std::to_string(io->colorCount()));
    CellScreen screen(io->columns(), io->rows());
    // With 8 colours both greys map to entry 7, so the text would vanish into its background
    // without another way to tell them apart.
    screen.PutText(0, 0, "disabled", CellStyle{0x808080, 0xC0C0C0, 0});
    io->Present(screen);
    return 0;
  }));
  int status = pty.WaitExit(kWaitMs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << pty.report();
  EXPECT_EQ(pty.report(), "colours 8\n");
  size_t text = pty.output().find("disabled");
  ASSERT_NE(text, std::string::npos);
  // Black on white (the light grey), dimmed, just before the text.
  std::string before = pty.output().substr(0, text);
  // Dim may be sent alone or joined with a reset in one sequence; either form will do.
  bool dim = before.rfind("\x1b[2m") != std::string::npos || before.rfind("\x1b[0;2m") != std::string::npos;
  EXPECT_TRUE(dim) << testing::PrintToString(before);
  EXPECT_NE(before.rfind("\x1b[30m"), std::string::npos) << testing::PrintToString(before);
}
