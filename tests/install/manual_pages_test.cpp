// The manual pages say what the programs' --help says: every option and every
// exit status, and for reg every verb, switch and type.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tools/helpdoc/help_text.h"

namespace {

// A page that cannot be opened reads as empty text, so the searches for its sections and names
// then fail.
std::string Page(const std::string& program) {
  std::ifstream in(std::string(MAN_DIR) + "/" + program + ".1");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first words of the ".TP" headings in one section of a page, escapes
// removed: "\fB\-\-help\fR" and ".BI /v \" NAME\"" give --help and /v.
std::set<std::string> Headings(const std::string& page, const std::string& section) {
  std::set<std::string> words;
  std::istringstream lines(page);
  std::string line;
  // Two states carry over from line to line: whether the wanted section is open, and whether the
  // line before was ".TP", which makes this one a heading.
  bool inSection = false, heading = false;
  while (std::getline(lines, line)) {
    // Any other ".SH" line closes the section. The whole line has to match, so a section name
    // written in quotes would not be found.
    if (line.rfind(".SH ", 0) == 0) inSection = line == ".SH " + section;
    if (!inSection) continue;
    if (heading) {
      // Font changes go first, then "\-" becomes a plain hyphen, then a leading macro and the
      // quotes go. ".BI /v \" NAME\"" ends as "/v  NAME", and the cut at the first space or comma
      // leaves /v.
      line = std::regex_replace(line, std::regex(R"(\\f[BIR]|\\&)"), "");
      line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      line = std::regex_replace(line, std::regex(R"(^\.[BIR]+ |")"), "");
      words.insert(line.substr(0, line.find_first_of(" ,")));
      // "-h, --help": every name before the text.
      std::smatch more;
      std::string rest = line;
      while (std::regex_search(rest, more, std::regex(R"(, (-[-a-z]+))"))) {
        words.insert(more[1]);
        // Searching on from the end of the match is what lets the loop finish.
        rest = more.suffix();
      }
    }
    // Set at the end of the pass, so it applies to the following line and lasts for that line
    // alone.
    heading = line == ".TP";
  }
  return words;
}

// Runs each program, parses its live help and compares sets for equality, so an option on the page
// that the help lacks fails just like one the page forgot.
TEST(ManualPages, GeneratedPagesListWhatHelpLists) {
  for (const char* program : {"kalVNCCfg", "dlgtest"}) {
    SCOPED_TRACE(program);
    ChildResult help = RunChild(BinaryDir() + "/" + program, {"--help"});
    ASSERT_EQ(help.exitCode, 0);
    helpdoc::HelpText parsed;
    std::string error;
    ASSERT_TRUE(helpdoc::ParseHelpText(help.out, &parsed, &error)) << error;
    // Both sections are dereferenced below, so a missing one has to end the test here.
    ASSERT_NE(parsed.Find("Options"), nullptr);
    ASSERT_NE(parsed.Find("Exit status"), nullptr);
    std::vector<std::string> options = helpdoc::OptionNames(*parsed.Find("Options"));
    EXPECT_EQ(Headings(Page(program), "OPTIONS"), std::set<std::string>(options.begin(), options.end()));
    std::set<std::string> codes;
    for (const auto& item : parsed.Find("Exit status")->items) codes.insert(item.term);
    EXPECT_EQ(Headings(Page(program), "EXIT STATUS"), codes);
    EXPECT_NE(Page(program).find(".SH SYNOPSIS\n\\fB" + std::string(program) + "\\fR"), std::string::npos);
  }
}

// Checks mostly one way: what the help of each verb names must be on the page, while the page may
// hold more. The exit statuses alone must match exactly.
TEST(ManualPages, RegPageHasEveryVerbSwitchAndType) {
  const std::string page = Page("reg");
  const std::set<std::string> options = Headings(page, "OPTIONS");
  const std::set<std::string> commands = Headings(page, "COMMANDS");
  for (const char* verb : {"query", "add", "delete", "export", "import"}) {
    SCOPED_TRACE(verb);
    ChildResult help = RunChild(BinaryDir() + "/reg", {verb, "/?"});
    ASSERT_EQ(help.exitCode, 0);
    EXPECT_TRUE(commands.count(verb));
    EXPECT_NE(page.find(std::string(".B reg ") + verb + "\n"), std::string::npos) << "not in the synopsis";
    // The switches of the usage line, and the types it names.
    std::string usage = help.out.substr(0, help.out.find('\n'));
    std::smatch match;
    // Only lower-case letters after the slash match, so "/?" is not picked up here and is checked
    // on its own after the loop.
    for (std::string rest = usage; std::regex_search(rest, match, std::regex(R"((/[a-z]+))")); rest = match.suffix())
      EXPECT_TRUE(options.count(match[1])) << match[1];
    // The type must open a line after .B or .BR. The closing word boundary keeps a longer name
    // from passing for a shorter one, since an underscore counts as part of a word.
    for (std::string rest = help.out; std::regex_search(rest, match, std::regex(R"(REG_[A-Z_]+)")); rest = match.suffix())
      EXPECT_TRUE(std::regex_search(page, std::regex("\n\\.BR? " + match.str() + "\\b"))) << match.str();
  }
  for (const char* option : {"/?", "--version"}) EXPECT_TRUE(options.count(option)) << option;
  EXPECT_EQ(Headings(page, "EXIT STATUS"), (std::set<std::string>{"0", "1"}));
}

TEST(ManualPages, EveryPageHasTheSectionsAPersonLooksFor) {
  for (const char* program : {"kalVNCCfg", "reg", "dlgtest"}) {
    SCOPED_TRACE(program);
    const std::string page = Page(program);
    // The line breaks on both sides demand a heading alone on its line, not a mention in the text.
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES",
                                "EXAMPLES", "SEE ALSO"})
      EXPECT_NE(page.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
    for (const char* name : {"DEVICE_STATE_DIR", "DEVICE_DISPLAY", "NO_COLOR", "registry.db"})
      EXPECT_NE(page.find(name), std::string::npos) << name;
  }
}

}  // namespace
