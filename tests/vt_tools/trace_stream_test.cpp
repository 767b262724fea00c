/*
 * Checks trace files byte for byte, along with their naming, the error on creation, and the
 * replacement of the computer name placeholder. The tests change state of the whole process: the
 * working directory, the tick counter and the local date. The clock keeps running while lines are
 * written, so ticks are read back from the file and checked against ranges, while the layout
 * around them must match exactly.
 */
#include "vt_tools/trace_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/base/systime.h"
#include "platform/net/winsock.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Runs each test inside its own temporary directory: trace files are named
// without a directory.
class TraceStreamTest : public testing::Test {
 protected:
  // Members are constructed before this body runs, so the temporary directory is ready for chdir.
  // The old directory is kept for the destructor.
  TraceStreamTest() {
    char cwd[4096];
    previous_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
  }
  // This body runs before dir_ is destroyed, so the process has already left the directory by
  // then.
  ~TraceStreamTest() override {
    if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
  }
  // Binary mode keeps each CR LF as stored. A file that cannot be opened yields an empty string.
  std::string Stored(const std::string& name) const {
    std::ifstream in(dir_.path() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return std::ifstream(dir_.path() + "/" + name).good(); }

  TempStateDir dir_;
  std::string previous_;
};

struct Line {
  int tick;
  int elapsed;
  std::string bytes;
};

// Each piece keeps its CR LF, so "a\r\nb\r\n" gives "a\r\n" and "b\r\n". The final check catches a
// last line that was not terminated.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end + 2 - start));
  }
  EXPECT_EQ(start, bytes.size()) << "text after the last line end";
  return lines;
}

// The line exactly as the stream must write it, with the tick and elapsed
// time read back from the written line (the clock moves on while it writes).
std::string Expected(const SYSTEMTIME& date, const std::string& written, const std::string& text, Line* parsed) {
  char dateText[32];
  std::snprintf(dateText, sizeof dateText, "%2d.%2d.%d", date.wDay, date.wMonth, date.wYear);
  size_t open = written.find(", [");
  // The two numbers are printed again below with fixed widths, so wrong padding shows up even
  // though their values are free. The text "unparsable" has no line end and so cannot equal a line
  // from SplitLines.
  if (open == std::string::npos || std::sscanf(written.c_str() + open, ", [%d](%d)", &parsed->tick, &parsed->elapsed) != 2) {
    return "unparsable";
  }
  char line[256];
  std::snprintf(line, sizeof line, "%s, [%8d](%6d): %s\r\n", dateText, parsed->tick, parsed->elapsed, text.c_str());
  return line;
}

}  // namespace

// Both streams are open at the same time, and the second takes the next number instead of sharing
// the first one's file.
TEST_F(TraceStreamTest, UnnamedStreamsAreNumbered) {
  VT_CTraceStream first;
  VT_CTraceStream second;
  EXPECT_TRUE(Exists("_Strom_0.pcl"));
  EXPECT_TRUE(Exists("_Strom_1.pcl"));
}

TEST_F(TraceStreamTest, LinesByteForByteWithNegativeTicks) {
  SYSTEMTIME today;
  GetLocalTime(&today);
  platform_test::SetTickCount(0xFFFFFFF0u);  // -16 as a signed number, 16 ms before the wrap
  {
    // The constructor writes the "__INIT__" line itself, which makes three lines from two
    // WriteLine calls. The block ends the stream's life before the file is read.
    VT_CTraceStream stream(u"trace");
    stream.WriteLine(u"second line");
    // As a signed number this tick is -2147482648. Counted from -16, the elapsed time is
    // 0x800003F8, which prints as -2147482632.
    platform_test::SetTickCount(0x80000000u + 1000);
    stream.WriteLine(u"x\u0141y");  // above 255: the low byte 0x41 is written
  }
  std::vector<std::string> lines = SplitLines(Stored("trace.pcl"));
  ASSERT_EQ(lines.size(), 3u);
  const char* texts[] = {"__INIT__", "second line", "xAy"};
  Line parsed[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i], Expected(today, lines[i], texts[i], &parsed[i]));
  }
  EXPECT_GE(parsed[0].tick, -16);
  EXPECT_LT(parsed[0].tick, -16 + 5000);
  EXPECT_GE(parsed[0].elapsed, 0);
  EXPECT_LT(parsed[0].elapsed, 5000);
  for (int i = 1; i < 3; ++i) {
    // Subtracting as DWORD keeps the distance right across the wrap: from 0xFFFFFFF0 to 4 it is
    // 20.
    EXPECT_EQ(parsed[i].elapsed, static_cast<int>(static_cast<DWORD>(parsed[i].tick) - static_cast<DWORD>(parsed[i - 1].tick)));
  }
  EXPECT_LE(parsed[2].tick, -2147483648 + 1000 + 5000);
  EXPECT_LT(parsed[2].elapsed, 0);  // a 32-bit difference printed signed
}

TEST_F(TraceStreamTest, DateIsPaddedWithBlanks) {
  // The third field is the day of the week; the day of the month is the 5.
  SYSTEMTIME march = {2007, 3, 1, 5, 10, 20, 30, 0};
  ASSERT_TRUE(SetLocalTime(&march));
  { VT_CTraceStream stream(u"dated"); }
  EXPECT_EQ(Stored("dated.pcl").substr(0, 13), " 5. 3.2007, [");
}

// The exception is thrown as a pointer, so it is caught as one and released with its own Delete.
TEST_F(TraceStreamTest, CreationFailureThrows) {
  try {
    VT_CTraceStream stream(u"missing-dir/trace");
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badPath);
    e->Delete();
  }
}

// The expected name comes from gethostname, so the rows hold on any machine. The placeholder is
// matched with its case, and a second one stays in the text.
TEST(ExpandComputerName, ReplacesOnlyTheFirstPlaceholder) {
  char host[260];
  ASSERT_EQ(gethostname(host, sizeof host), 0);
  CString name(host);
  struct Case {
    CString text;
    CString expected;
  } cases[] = {
      {u"\\share\\%COMPUTERNAME%\\log.pcl", u"\\share\\" + name + u"\\log.pcl"},
      {u"%COMPUTERNAME%-%COMPUTERNAME%", name + u"-%COMPUTERNAME%"},
      {u"%COMPUTERNAME%", name},
      {u"no placeholder", u"no placeholder"},
      {u"%computername%", u"%computername%"},
      {u"", u""},
  };
  for (Case& c : cases) {
    // The trace is taken before the call because ExpandComputerName changes the text in place,
    // which is also why the loop variable is not const.
    SCOPED_TRACE(c.text.ToUtf8());
    ExpandComputerName(c.text);
    EXPECT_EQ(c.text, c.expected);
  }
}
