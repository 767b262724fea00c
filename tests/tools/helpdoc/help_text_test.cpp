// Reading a --help text and turning it into man markup.
#include <gtest/gtest.h>

#include "tools/helpdoc/help_text.h"
#include "tools/helpdoc/roff.h"

namespace {

using helpdoc::HelpText;

// Runs one sample help text through ParseHelpText and compares the synopsis, description and lists
// that come out, then feeds in two unreadable texts and expects an error that starts with the line
// number. The roff tests need no parsed help: they hand strings straight to RoffTerm and RoffText.
// The first marks words bold or italic, the second only escapes, breaks and wraps.
const char kHelp[] =
    "usage: tool [--set KEY=VALUE...] FILE\n"
    "   or: tool --version\n"
    "Does one thing\n"
    "well.\n"
    "\n"
    "Options:\n"
    "  -h, --help          print this\n"
    "  --set KEY=VALUE...  set a key; the text goes on\n"
    "                      on the next line\n"
    "\n"
    "Display: prose with a colon, not a list.\n"
    "Keys: neither.\n"
    "\n"
    "Exit status:\n"
    "  0      done\n"
    "  other  the dialog's own\n";

TEST(HelpText, ReadsSynopsisDescriptionAndLists) {
  HelpText help;
  std::string error;
  ASSERT_TRUE(helpdoc::ParseHelpText(kHelp, &help, &error)) << error;
  EXPECT_EQ(help.synopsis, (std::vector<std::string>{"tool [--set KEY=VALUE...] FILE", "tool --version"}));
  EXPECT_EQ(help.description, "Does one thing well.");
  // Just "Options:" and "Exit status:" open a list. The "Display:" and "Keys:" lines have words
  // after the colon, so they count as prose.
  ASSERT_EQ(help.lists.size(), 2u);
  // The heading in the text is "Options", so this lookup also shows that Find ignores case.
  const helpdoc::HelpList* options = help.Find("options");
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->items.size(), 2u);
  EXPECT_EQ(options->items[1].term, "--set KEY=VALUE...");
  // The doubled "on" is right: the first line ends in "goes on" and the continuation begins with
  // "on", joined by one space.
  EXPECT_EQ(options->items[1].text, "set a key; the text goes on on the next line");
  EXPECT_EQ(helpdoc::OptionNames(*options), (std::vector<std::string>{"-h", "--help", "--set"}));
  ASSERT_NE(help.Find("Exit status"), nullptr);
  EXPECT_EQ(help.Find("Exit status")->items[1].term, "other");
  EXPECT_EQ(help.Find("Display"), nullptr);
}

TEST(HelpText, RefusesTextItCannotRead) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"Tool does things.\n", "line 1: the text must start with \"usage: \""},
      {"usage: tool\n\nOptions:\n--help  unindented\n", "line 4: an item of \"Options\" must be indented"},
  };
  for (const auto& c : cases) {
    HelpText help;
    std::string error;
    EXPECT_FALSE(helpdoc::ParseHelpText(c.text, &help, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(Roff, TermsAndTextAreEscaped) {
  struct Case {
    const char* in;
    std::string term;
    std::string text;
  } cases[] = {
      {"--set KEY=VALUE...", "\\fB\\-\\-set\\fR \\fIKEY\\fR=\\fIVALUE\\fR...", "\\-\\-set KEY=VALUE..."},
      {"dlgtest SCRIPT.rc ID [--snapshot]", "\\fBdlgtest\\fR \\fISCRIPT.rc\\fR \\fIID\\fR [\\fB\\-\\-snapshot\\fR]",
       "dlgtest SCRIPT.rc ID [\\-\\-snapshot]"},
      {"HKLM\\Software view-only", "\\fIHKLM\\fR\\e\\fISoftware\\fR \\fBview\\-only\\fR", "HKLM\\eSoftware view-only"},
      {".hidden 'quote", "\\&.\\fBhidden\\fR '\\fBquote\\fR", "\\&.hidden 'quote"},
  };
  // The same input goes through both functions, so a row shows what is escaped everywhere and what
  // is marked up in terms alone.
  for (const auto& c : cases) {
    EXPECT_EQ(helpdoc::RoffTerm(c.in), c.term) << c.in;
    EXPECT_EQ(helpdoc::RoffText(c.in), c.text) << c.in;
  }
}

TEST(Roff, TextStartsEachSentenceOnALineAndWrapsAt80) {
  EXPECT_EQ(helpdoc::RoffText("One. Two e.g. three. .dot"), "One.\nTwo e.g. three. .dot");
  std::string words;
  // 30 words of 5 characters make 150 without a sentence end, so a line of at most 80 needs a
  // wrap.
  for (int i = 0; i < 30; ++i) words += "word ";
  std::string out = helpdoc::RoffText(words);
  // The last line has no newline; nl then becomes out.size(), and start moves past the end to stop
  // the loop.
  for (size_t start = 0, nl; start < out.size(); start = nl + 1) {
    nl = out.find('\n', start);
    if (nl == std::string::npos) nl = out.size();
    EXPECT_LE(nl - start, 80u);
  }
  // A wrapped line that would start with a control character is guarded.
  EXPECT_EQ(helpdoc::RoffText(std::string(75, 'x') + " 'quoted'"), std::string(75, 'x') + "\n\\&'quoted'");
}

}  // namespace
