// The bash completions, run the way bash runs them at a Tab: the command line
// so far in COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT, the function
// the script registered, then COMPREPLY.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install/host_tools.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_state_dir.h"

namespace {

namespace fs = std::filesystem;

// Single-quoted for the shell.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  // A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What completing `line` (the cursor at its end) offers, sorted; run in `dir`.
// Words split at blanks, as bash splits them when nothing is quoted.
std::vector<std::string> Complete(const std::string& script, const std::string& line, const std::string& dir = ".") {
  std::vector<std::string> words;
  size_t at = 0;
  // Less-or-equal lets a trailing blank yield an empty last word: for "reg " the second pass
  // starts at 4, the size, and adds "" after "reg". That empty word is what the script then
  // completes.
  while (at <= line.size()) {
    size_t space = line.find(' ', at);
    words.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  std::string program = words[0];
  std::string shell = "cd " + Quoted(dir) + " && source " + Quoted(script) + " && COMP_WORDS=(";
  for (const std::string& w : words) shell += Quoted(w) + " ";
  // The cursor's word is the last one, so COMP_CWORD is 1 for "reg ". complete -p prints the
  // registration, sed takes the function name after -F from it, and the substitution's result is
  // run as a command with the program's name as its argument.
  shell += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; COMP_LINE=" + Quoted(line) +
           "; COMP_POINT=${#COMP_LINE}; " +
           "$(complete -p " + program + " | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p') " + program +
           "; printf '%s\\n' \"${COMPREPLY[@]}\"";
  ChildResult run = RunChild(FindOnPath("bash"), {"--norc", "--noprofile", "-c", shell});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> offered;
  // With COMPREPLY empty, printf still prints one blank line; skipping empty lines turns that into
  // no offers.
  for (size_t from = 0, nl; (nl = run.out.find('\n', from)) != std::string::npos; from = nl + 1)
    if (nl > from) offered.push_back(run.out.substr(from, nl - from));
  // Byte order, which the expected lists must follow: capitals before small letters, --help before
  // -h.
  std::sort(offered.begin(), offered.end());
  return offered;
}

std::string Script(const std::string& program) { return std::string(COMPLETION_DIR) + "/" + program; }

using Words = std::vector<std::string>;

class Completion : public testing::Test {
 protected:
  void SetUp() override {
    if (FindOnPath("bash").empty()) GTEST_SKIP() << "bash is not installed";
  }
};

TEST_F(Completion, RegVerbsSwitchesTypesRootsAndFiles) {
  TempStateDir files;  // a folder of its own to list
  // Names ending in .reg in either case are wanted, and folders, as a file may lie inside one;
  // c.txt must stay out.
  for (const char* name : {"a.reg", "b.REG", "c.txt"}) std::ofstream(files.path() + "/" + name) << "";
  fs::create_directory(files.path() + "/sub");
  // Rows with an empty list are places where nothing can be suggested: a value's name, or anything
  // after a verb reg does not have.
  struct Case {
    const char* line;
    Words want;
  } cases[] = {
      {"reg ", {"--help", "--version", "add", "delete", "export", "import", "query"}},
      {"reg de", {"delete"}},
      {"reg query ", {"HKCR", "HKCU", "HKLM", "HKU"}},
      {"reg add hkc", {"HKCR", "HKCU"}},
      {"reg query HKLM\\Software /", {"/?", "/s", "/v", "/ve"}},
      {"reg delete HKLM\\X /v", {"/v", "/va", "/ve"}},
      {"reg add HKLM\\X /v Name /t ", {"REG_BINARY", "REG_DWORD", "REG_EXPAND_SZ", "REG_MULTI_SZ", "REG_NONE",
                                        "REG_QWORD", "REG_SZ"}},
      {"reg add HKLM\\X /t reg_d", {"REG_DWORD"}},
      {"reg add HKLM\\X /v ", {}},
      {"reg import ", {"a.reg", "b.REG", "sub"}},
      {"reg export HKLM\\X ", {"a.reg", "b.REG", "sub"}},
      {"reg export HKLM\\X out.reg -", {"-?", "-y"}},
      {"reg frobnicate ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Complete(Script("reg"), c.line, files.path()), c.want) << c.line;
}

TEST_F(Completion, RegOffersTheSwitchesItsHelpNames) {
  for (const char* verb : {"query", "add", "delete", "export", "import"}) {
    ChildResult help = RunChild(BinaryDir() + "/reg", {verb, "/?"});
    // Only the first line of the help is searched, so a switch named further down alone would not
    // be expected.
    std::string usage = help.out.substr(0, help.out.find('\n'));
    // Seeded by hand, since the pattern below takes only letters after the slash and cannot match
    // /?.
    Words want = {"/?"};
    std::smatch match;
    for (std::string rest = usage; std::regex_search(rest, match, std::regex(R"(/[a-z]+)")); rest = match.suffix())
      want.push_back(match.str());
    // A switch may be named twice, and unique removes only neighbours, so the sort comes first.
    // Finding /v, /s, /v after the seed ends as /?, /s, /v.
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    // import takes a file where the others take a key; with that argument filled in, the cursor
    // stands where switches go.
    std::string key = std::string(verb) == "import" ? "file.reg" : "HKLM\\X";
    EXPECT_EQ(Complete(Script("reg"), std::string("reg ") + verb + " " + key + " /"), want) << verb;
  }
}

TEST_F(Completion, DlgtestScriptsThenTheirTemplatesThenOptions) {
  TempStateDir files;
  // Two dialogs, one named and one numbered, among lines that must not be offered: an include and
  // an icon.
  std::ofstream(files.path() + "/dialogs.rc") << "#include \"ids.h\"\n"
                                                 "IDD_FIRST DIALOGEX 0, 0, 100, 40\nBEGIN\nEND\n"
                                                 "7 DIALOG 0, 0, 50, 20\nBEGIN\nEND\n"
                                                 "IDR_ICON ICON \"x.ico\"\n";
  std::ofstream(files.path() + "/notes.txt") << "";
  struct Case {
    const char* line;
    Words want;
  } cases[] = {
      {"dlgtest ", {"dialogs.rc"}},
      {"dlgtest dialogs.rc ", {"7", "IDD_FIRST"}},
      {"dlgtest dialogs.rc I", {"IDD_FIRST"}},
      {"dlgtest missing.rc ", {}},
      {"dlgtest dialogs.rc 7 --", {"--help", "--snapshot", "--version"}},
      {"dlgtest -", {"--help", "--snapshot", "--version", "-h"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Complete(Script("dlgtest"), c.line, files.path()), c.want) << c.line;
}

TEST_F(Completion, KalVNCCfgOptions) {
  const Words options{"--help", "--password-stdin", "--set", "--show", "--version", "--view-only-password-stdin"};
  EXPECT_EQ(Complete(Script("kalVNCCfg"), "kalVNCCfg --"), options);
  Words dash = options;
  // Appending keeps the list sorted, as - comes before h in byte order. With -- typed, as above,
  // -h no longer fits and is left out.
  dash.push_back("-h");
  EXPECT_EQ(Complete(Script("kalVNCCfg"), "kalVNCCfg -"), dash);
  EXPECT_EQ(Complete(Script("kalVNCCfg"), "kalVNCCfg --set log-"), (Words{"log-detailed=", "log-to-file="}));
  EXPECT_EQ(Complete(Script("kalVNCCfg"), "kalVNCCfg --set http-server="), (Words{"off", "on"}));
}

// The --set keys come from a "Keys for --set:" list in the help text; this
// one stands for the program's.
TEST_F(Completion, KalVNCCfgSetKeysAndTheirValuesFromTheHelpText) {
  TempStateDir work;
  const std::string help = work.path() + "/help.txt", script = work.path() + "/kalVNCCfg";
  // Names fewer options than the test above expects of the program's own script, so the cases show
  // that the offers follow this text and not a fixed list.
  std::ofstream(help) << "usage: kalVNCCfg [--set KEY=VALUE...]\nEdits.\n\n"
                         "Options:\n  --set KEY=VALUE...  set keys\n  --show  print them\n\n"
                         "Keys for --set:\n  log-to-file=on|off  logging\n  log-detailed=on|off  more\n"
                         "  inactivity-timeout=SECONDS  seconds\n";
  // The tool fills the template from the help text and writes the script, which the cases below
  // then source.
  ChildResult made = RunChild(HELPDOC_PATH, {"--help-text", help, "--completion",
                                             QUINTARA_SOURCE_DIR "/app/kalVNCCfg.bash-completion.in", script});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // on|off gives two values to offer, while SECONDS names no alternatives, so nothing follows
  // inactivity-timeout=. A key already set on the line is offered again.
  struct Case {
    const char* line;
    Words want;
  } cases[] = {
      {"kalVNCCfg --", {"--set", "--show"}},
      {"kalVNCCfg --set ", {"inactivity-timeout=", "log-detailed=", "log-to-file="}},
      {"kalVNCCfg --set log-to-file=on log-", {"log-detailed=", "log-to-file="}},
      // bash replaces only what follows the '=' (it breaks words there).
      {"kalVNCCfg --set log-to-file=o", {"off", "on"}},
      {"kalVNCCfg --set log-to-file=of", {"off"}},
      {"kalVNCCfg --set inactivity-timeout=", {}},
      {"kalVNCCfg --set log-to-file=on --", {"--set", "--show"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Complete(script, c.line), c.want) << c.line;
}

}  // namespace
