// The device's command-line rules, without any files: the resolver says
// which names exist.
#include <gtest/gtest.h>

#include <set>

#include "platform/base/codepage.h"
#include "platform/processes/command_line.h"

namespace {

struct Case {
  const char16_t* line;
  std::set<std::u16string> files;
  const char16_t* program;
  std::vector<std::u16string> arguments;
};

std::string Show(const std::vector<std::u16string>& v) {
  std::string out;
  for (const auto& s : v) out += "[" + WideToUtf8(s) + "]";
  return out;
}

TEST(CommandLine, ProgramAndArgumentsByTheDeviceRules) {
  const Case cases[] = {
      {u"prog a b", {u"prog"}, u"prog", {u"a", u"b"}},
      {u"  prog\ta  ", {u"prog"}, u"prog", {u"a"}},
      // Quoted program: taken as it stands, blanks and all.
      {u"\"\\p q\\prog\" x", {}, u"\\p q\\prog", {u"x"}},
      {u"\"\\p q\\prog\"x y", {u"\\p q\\prog"}, u"\\p q\\prog", {u"x", u"y"}},
      {u"\"\\unclosed prog", {}, u"\\unclosed prog", {}},
      // Unquoted with blanks: the shortest prefix that names a file wins.
      {u"\\Program Files\\app one two", {u"\\Program Files\\app"}, u"\\Program Files\\app", {u"one", u"two"}},
      {u"\\Program Files\\app one two", {u"\\Program Files\\app one"}, u"\\Program Files\\app one", {u"two"}},
      {u"\\Program Files\\app one two", {u"\\Program", u"\\Program Files\\app"}, u"\\Program", {u"Files\\app", u"one", u"two"}},
      // Nothing exists: the first token, so starting it fails with "not found".
      {u"\\no such\\thing arg", {}, u"\\no", {u"such\\thing", u"arg"}},
      // No shell: ';', '&', '|', '$' are ordinary characters.
      {u"\\bin\\a;rm -rf x", {}, u"\\bin\\a;rm", {u"-rf", u"x"}},
      {u"prog $(id) `id` a|b c&d", {u"prog"}, u"prog", {u"$(id)", u"`id`", u"a|b", u"c&d"}},
      // Argument quoting and backslashes.
      {u"prog \"a b\" c", {u"prog"}, u"prog", {u"a b", u"c"}},
      {u"prog a\\\\b \\\"q\\\" \"x\\\\\" y", {u"prog"}, u"prog", {u"a\\\\b", u"\"q\"", u"x\\", u"y"}},
      {u"prog \"say \"\"hi\"\"\"", {u"prog"}, u"prog", {u"say \"hi\""}},
      {u"prog \"\"", {u"prog"}, u"prog", {u""}},
      {u"", {}, u"", {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + WideToUtf8(c.line));
    auto split = processes::Split(c.line, [&](const std::u16string& name) {
      return c.files.count(name) != 0 ? name : std::u16string();
    });
    EXPECT_EQ(WideToUtf8(split.program), WideToUtf8(c.program));
    EXPECT_EQ(Show(split.arguments), Show(c.arguments));
  }
}

TEST(CommandLine, TheResolversAnswerIsTheProgram) {
  auto split = processes::Split(u"demo /regserver", [](const std::u16string& name) {
    return name == u"demo" ? std::u16string(u"\\apps\\demo.exe") : std::u16string();
  });
  EXPECT_EQ(WideToUtf8(split.program), "\\apps\\demo.exe");
  EXPECT_EQ(Show(split.arguments), "[/regserver]");
}

}  // namespace

namespace {

// A long unquoted line: no prefix longer than a host path, and none whose last
// name is longer than a host file name, is looked up.
TEST(CommandLine, LongLinesLookUpOnlyPrefixesThatCouldNameAHostFile) {
  std::u16string line;
  for (int i = 0; i < 16000; ++i) line += u"a ";
  line += u"\\dir\\tool x";
  size_t lookups = 0;
  size_t longest = 0;
  size_t longestName = 0;
  auto split = processes::Split(line, [&](const std::u16string& name) {
    ++lookups;
    longest = std::max(longest, name.size());
    size_t slash = name.find_last_of(u"\\/");
    longestName = std::max(longestName, slash == std::u16string::npos ? name.size() : name.size() - slash - 1);
    return std::u16string();
  });
  EXPECT_LE(longest, 4095u);
  EXPECT_LE(longestName, 255u);
  EXPECT_LE(lookups, 128u);
  EXPECT_EQ(WideToUtf8(split.program), "a");
  EXPECT_EQ(split.arguments.size(), 16001u);

  // A program name beyond the first few words is still found where it can exist.
  auto near = processes::Split(u"\\Program Files\\My Tools\\app x", [](const std::u16string& name) {
    return name == u"\\Program Files\\My Tools\\app" ? name : std::u16string();
  });
  EXPECT_EQ(WideToUtf8(near.program), "\\Program Files\\My Tools\\app");
}

}  // namespace
