/*
 * Turns parsed help text into manual page markup. The list and synopsis functions walk their
 * entries and build lines from two converters, one that escapes and wraps prose and one that sets
 * the words of a term in bold or italics. Both converters guard a line last, once its escapes are
 * in place, and return it without a final newline, which the caller adds.
 */
#include "tools/helpdoc/roff.h"

#include <cctype>

namespace helpdoc {

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// A word of a term; '.' joins "SCRIPT.rc" but not the "..." after it.
size_t WordEnd(std::string_view s, size_t begin) {
  size_t end = begin;
  // In "SCRIPT.rc..." the first '.' has 'r' after it and joins the word; the next has another '.'
  // after it and ends the word.
  while (end < s.size() && (IsWordChar(s[end]) || (s[end] == '.' && end + 1 < s.size() && IsWordChar(s[end + 1]))))
    ++end;
  return end;
}

std::string EscapeHyphens(std::string_view word) {
  std::string out;
  for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// A line of man input that would start with a control character, guarded.
std::string Guarded(std::string line) {
  // roff would read such a line as a request; "\&" prints nothing but takes the first place.
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line.insert(0, "\\&");
  return line;
}

}  // namespace

std::string RoffText(std::string_view text) {
  std::string escaped;
  bool wordStart = true;
  bool optionWord = false;
  for (char c : text) {
    // Decided once per word: "--help-text" gets all its hyphens escaped, while "start-up" keeps
    // its plain one.
    if (wordStart) optionWord = c == '-';
    if (c == '\\') escaped += "\\e";
    else if (c == '-' && optionWord) escaped += "\\-";
    else escaped += c;
    wordStart = c == ' ' || c == '(' || c == '[' || c == '\'' || c == '"' || c == '|';
  }
  // Each sentence on a line of its own, as roff expects, and no line past 80 columns.
  constexpr size_t kWidth = 79;
  std::string out, line;
  size_t at = 0;
  while (at < escaped.size()) {
    size_t space = escaped.find(' ', at);
    std::string word = escaped.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? escaped.size() : space + 1;
    if (word.empty()) continue;
    // Sizes are counted with the escapes in. A line of 70 and a word of 9 make 80 with the space,
    // so the word moves down. A word longer than the width gets a line to itself.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      out += Guarded(line) + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    // The capital after the space is required so that "e.g. this" stays on one line.
    bool sentenceEnd = (word.back() == '.' || word.back() == '?' || word.back() == '!') && at < escaped.size() &&
                       std::isupper(static_cast<unsigned char>(escaped[at]));
    if (sentenceEnd) {
      out += Guarded(line) + "\n";
      line.clear();
    }
  }
  if (!line.empty()) out += Guarded(line) + "\n";
  if (!out.empty()) out.pop_back();
  return out;
}

std::string RoffTerm(std::string_view term) {
  std::string out;
  for (size_t i = 0; i < term.size();) {
    if (!IsWordChar(term[i])) {
      out += term[i] == '\\' ? std::string("\\e") : std::string(1, term[i]);
      ++i;
      continue;
    }
    size_t end = WordEnd(term, i);
    std::string_view word = term.substr(i, end - i);
    // The first character decides for the whole word: "KEY" becomes italic, "--set" and "0" bold.
    bool placeholder = std::isupper(static_cast<unsigned char>(word[0]));
    out += (placeholder ? "\\fI" : "\\fB") + EscapeHyphens(word) + "\\fR";
    i = end;
  }
  return Guarded(out);
}

std::string RoffList(const HelpList& list) {
  std::string out;
  for (const HelpItem& item : list.items) {
    out += ".TP\n" + RoffTerm(item.term) + "\n";
    if (!item.text.empty()) out += RoffText(item.text) + "\n";
  }
  return out;
}

std::string RoffSynopsis(const HelpText& help) {
  std::string out;
  for (size_t i = 0; i < help.synopsis.size(); ++i) {
    if (i > 0) out += ".br\n";
    out += RoffTerm(help.synopsis[i]) + "\n";
  }
  return out;
}

}  // namespace helpdoc
