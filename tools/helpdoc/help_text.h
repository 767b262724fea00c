// A program's --help text read as the source of its manual page and its
// shell completion. The text keeps a plain shape that people read as is:
//
//   usage: NAME [OPTION]...          the synopsis ("   or: " adds a form)
//   One paragraph of description.    up to the first empty line
//
//   Options:                         a heading: a line of its own ending in ':'
//     --name ARG  what it does       an item: two spaces, the term, two or more
//                 more of it         spaces, the text; deeper lines continue it
//
// Other paragraphs are free text the page does not take over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace helpdoc {

struct HelpItem {
  std::string term;  // "--set KEY=VALUE..." or "0"
  std::string text;  // continuation lines joined with single spaces
};

struct HelpList {
  std::string heading;  // without the colon: "Options", "Exit status"
  std::vector<HelpItem> items;
};

struct HelpText {
  std::vector<std::string> synopsis;  // each form without "usage: "
  std::string description;            // the first paragraph, lines joined
  std::vector<HelpList> lists;

  // The list under `heading` (compared without case), or null.
  const HelpList* Find(std::string_view heading) const;
};

// False with a message naming the line when the text has no usage line or
// a list line that is neither an item nor its continuation.
bool ParseHelpText(std::string_view text, HelpText* help, std::string* error);

// The option names in the terms of a list: "-h, --help" gives -h and --help.
std::vector<std::string> OptionNames(const HelpList& options);

}  // namespace helpdoc
