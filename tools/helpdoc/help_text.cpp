/*
 * Parses help text in one forward pass: usage forms, then a description paragraph, then headed
 * lists of items. One line index moves through all the stages, each starting where the one before
 * stopped. The helpers work on views into the caller's text, and the results are copied into
 * strings, so a HelpText does not depend on that text afterwards.
 */
#include "tools/helpdoc/help_text.h"

#include <cctype>

namespace helpdoc {

namespace {

// A final newline adds no empty last line: "a\n" gives one line, "a\n\nb" gives three.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

size_t Indent(std::string_view line) {
  size_t n = line.find_first_not_of(' ');
  return n == std::string_view::npos ? line.size() : n;
}

std::string_view Trim(std::string_view s) {
  size_t begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// "Options:" alone on its line; "Display: the terminal ..." is prose.
bool IsHeading(std::string_view line) {
  // The first colon must also be the last character, so "Note: see below:" is no heading.
  return !line.empty() && line[0] != ' ' && line.back() == ':' && line.find(':') == line.size() - 1;
}

void Append(std::string* joined, std::string_view part) {
  if (!joined->empty()) *joined += ' ';
  *joined += Trim(part);
}

}  // namespace

// The size check turns the prefix test into full equality. The pointer refers into `lists` and
// goes stale when that vector changes.
const HelpList* HelpText::Find(std::string_view heading) const {
  for (const HelpList& list : lists)
    if (list.heading.size() == heading.size() && StartsWithNoCase(list.heading, heading)) return &list;
  return nullptr;
}

bool ParseHelpText(std::string_view text, HelpText* help, std::string* error) {
  *help = HelpText();
  const std::vector<std::string_view> lines = Lines(text);
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (StartsWithNoCase(line, "usage: ")) help->synopsis.emplace_back(Trim(line.substr(7)));
    else if (!help->synopsis.empty() && StartsWithNoCase(Trim(line), "or: ")) help->synopsis.emplace_back(Trim(Trim(line).substr(4)));
    else break;
  }
  if (help->synopsis.empty()) {
    *error = "line 1: the text must start with \"usage: \"";
    return false;
  }
  while (i < lines.size() && lines[i].empty()) ++i;
  // Stops on a heading without consuming it, so a list may follow the description without an empty
  // line.
  for (; i < lines.size() && !lines[i].empty() && !IsHeading(lines[i]); ++i) Append(&help->description, lines[i]);

  for (; i < lines.size(); ++i) {
    if (!IsHeading(lines[i])) continue;
    HelpList list;
    list.heading = std::string(lines[i].substr(0, lines[i].size() - 1));
    size_t termIndent = 0;
    // Only an empty line or the end of the text closes a list; a heading directly after the items
    // is reported as an unindented item.
    for (++i; i < lines.size() && !lines[i].empty(); ++i) {
      std::string_view line = lines[i];
      size_t indent = Indent(line);
      if (indent == 0) {
        *error = "line " + std::to_string(i + 1) + ": an item of \"" + list.heading + "\" must be indented";
        return false;
      }
      // The first line is always an item, so back() below never meets an empty vector. After an
      // item at indent 2, a line at 16 continues it and another at 2 starts the next.
      if (list.items.empty() || indent <= termIndent) {
        termIndent = indent;
        std::string_view rest = line.substr(indent);
        // Single spaces belong to the term: "--name ARG  what it does" splits after ARG. Without a
        // double space the whole line is the term, and deeper lines supply the text.
        size_t gap = rest.find("  ");
        HelpItem item;
        item.term = std::string(Trim(rest.substr(0, gap)));
        if (gap != std::string_view::npos) item.text = std::string(Trim(rest.substr(gap)));
        list.items.push_back(item);
      } else {
        Append(&list.items.back().text, line);
      }
    }
    help->lists.push_back(list);
    if (i == lines.size()) break;
  }
  return true;
}

std::vector<std::string> OptionNames(const HelpList& options) {
  std::vector<std::string> names;
  for (const HelpItem& item : options.items) {
    std::string_view term = item.term;
    while (!term.empty()) {
      size_t comma = term.find(", ");
      std::string_view form = term.substr(0, comma);
      // Cuts off the argument: "--set KEY=VALUE" gives "--set". A term such as "0" is dropped for
      // lack of a dash.
      std::string_view name = form.substr(0, form.find_first_of(" ="));
      if (!name.empty() && name[0] == '-') names.emplace_back(name);
      term = comma == std::string_view::npos ? std::string_view() : term.substr(comma + 2);
    }
  }
  return names;
}

}  // namespace helpdoc
