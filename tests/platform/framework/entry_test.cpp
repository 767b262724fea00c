// The framework's entry point as a real process: display choice, exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProcessResult {
  int code;
  std::string output;
};

// env goes in front of the command in the shell line, so it may be a variable assignment or a call
// of the env tool. Error output is merged into the same pipe, which lets tests compare messages as
// well.
ProcessResult Start(const std::string& env) {
  // Standard input from /dev/null: never a terminal.
  std::string command = env + " " + PROBE_PATH + " </dev/null 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ProcessResult r{-1, ""};
  if (p == nullptr) return r;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, p) != nullptr) r.output += buffer;
  int status = pclose(p);
  // -1 stands for a process that didn't exit normally, as it does for a failed popen; neither can
  // pass for an exit code.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(EntryTest, WithoutADisplayTheProgramSaysWhatToSetAndExitsWithTwo) {
  // Removes the variable in case the test run itself has it set.
  ProcessResult r = Start("env -u DEVICE_DISPLAY");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.output, "framework_probe: no display: standard input and output are not a terminal; run it in one\n");
  r = Start("DEVICE_DISPLAY=nonsense");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("DEVICE_DISPLAY must be"), std::string::npos);
}

TEST(EntryTest, HeadlessRunsInitInstanceAndEndsWhenItReturnsFalse) {
  ProcessResult r = Start("DEVICE_DISPLAY=headless");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.output, "init framework_probe\n");
}

}  // namespace
