// helpdoc: makes a program's manual page, shell completion and compiled-in
// --help text from one help text file, at build time.
//
//   helpdoc [-D NAME=VALUE]... [--help-text FILE]
//           [--header OUT.h VARIABLE] [--man TEMPLATE OUT] [--completion TEMPLATE OUT]
//
// Templates name what they take as @NAME@: the -D values, and from the help
// text @SYNOPSIS@, @DESCRIPTION@, @OPTIONS@ and @EXIT_STATUS@ (man markup) or
// @OPTION_NAMES@ and @SET_KEYS@ (words, for a completion script).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/base/host_file.h"
#include "tools/helpdoc/help_text.h"
#include "tools/helpdoc/roff.h"

namespace {

using Values = std::map<std::string, std::string>;

const char kUsage[] =
    "usage: helpdoc [-D NAME=VALUE]... [--help-text FILE] [--header OUT.h VARIABLE]\n"
    "               [--man TEMPLATE OUT] [--completion TEMPLATE OUT]\n";

// Help texts and templates are a few kilobytes.
constexpr size_t kMaxInput = 1 << 20;

// Binds the size limit above to the two reads that main makes, the help text and the templates.
bool ReadFile(const std::string& path, std::string* bytes) { return ReadHostFile(path, bytes, kMaxInput); }

// Closes the stream before testing it, because buffered bytes may reach the disk only at close;
// testing earlier would miss a full disk.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

// The separator goes in front of a word once something has been written, so {"--set", "--help"}
// gives "--set --help" with no space at either end. An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Every @NAME@ of the template replaced; false naming the first one unknown.
bool Fill(const std::string& templ, const Values& values, std::string* out, std::string* error) {
  // `at` is the start of the template text not yet copied. Each pass finds the next '@', copies
  // what lies before it and moves `at` on, until no '@' is left and the tail is copied.
  out->clear();
  size_t at = 0;
  while (true) {
    size_t open = templ.find('@', at);
    if (open == std::string::npos) break;
    size_t close = open + 1;
    while (close < templ.size() && (std::isupper(static_cast<unsigned char>(templ[close])) || templ[close] == '_')) ++close;
    // An '@' that doesn't open a complete name is plain text. Only the text up to and including
    // that '@' is consumed, so the next character is looked at again: in "@@MAN@" the first '@' is
    // copied and @MAN@ is still found. Names hold capitals and '_' alone, so "@V2@" stays as
    // written.
    if (close == open + 1 || close == templ.size() || templ[close] != '@') {
      *out += templ.substr(at, open + 1 - at);
      at = open + 1;
      continue;
    }
    std::string name = templ.substr(open + 1, close - open - 1);
    auto value = values.find(name);
    // A well-formed name without a value is an error, not text, so a misspelt name stops the
    // build. `out` holds a partial result by then and must not be used.
    if (value == values.end()) {
      *error = "the template asks for @" + name + "@, which nothing supplies";
      return false;
    }
    *out += templ.substr(at, open - at) + value->second;
    // Scanning goes on in the template behind the closing '@', so an @NAME@ inside an inserted
    // value is left as it is.
    at = close + 1;
  }
  *out += templ.substr(at);
  return true;
}

// The values a manual page takes from the help text.
Values ManValues(const helpdoc::HelpText& help) {
  Values v;
  v["SYNOPSIS"] = helpdoc::RoffSynopsis(help);
  // RoffText returns no final newline, so it is added here; the list and synopsis functions end
  // their own lines.
  v["DESCRIPTION"] = helpdoc::RoffText(help.description) + "\n";
  const helpdoc::HelpList* options = help.Find("Options");
  // A missing list still gets an entry, an empty one, because Fill fails on a name that has no
  // entry.
  v["OPTIONS"] = options != nullptr ? helpdoc::RoffList(*options) : "";
  const helpdoc::HelpList* exits = help.Find("Exit status");
  v["EXIT_STATUS"] = exits != nullptr ? helpdoc::RoffList(*exits) : "";
  return v;
}

// The words a completion script takes from the help text.
Values CompletionValues(const helpdoc::HelpText& help) {
  Values v;
  const helpdoc::HelpList* options = help.Find("Options");
  v["OPTION_NAMES"] = options != nullptr ? Joined(helpdoc::OptionNames(*options)) : "";
  // With no such list in the help text, the vector stays empty and SET_KEYS becomes an empty
  // string.
  std::vector<std::string> keys;
  if (const helpdoc::HelpList* set = help.Find("Keys for --set"))
    for (const helpdoc::HelpItem& item : set->items) keys.push_back(item.term);
  v["SET_KEYS"] = Joined(keys);
  return v;
}

// Returns the exit code, so main and `produce` can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "helpdoc: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Values defines;
  std::string helpPath, headerOut, headerVariable;
  std::vector<std::pair<std::string, std::string>> pages, completions;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // True if `count` more arguments follow. For "helpdoc --man T", argc is 3 and i is 1, so
    // need(2) tests 3 < 3, fails, and the option ends up in the last branch as incomplete.
    auto need = [&](int count) { return i + count < argc; };
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-D" && need(1)) {
      std::string def = argv[++i];
      // Splits at the first '=', so "A=B=C" sets A to "B=C" and "A=" sets an empty value. A later
      // -D of the same name replaces the earlier one.
      size_t eq = def.find('=');
      if (eq == std::string::npos) return Fail("-D takes NAME=VALUE, not " + def);
      defines[def.substr(0, eq)] = def.substr(eq + 1);
    } else if (arg == "--help-text" && need(1)) {
      helpPath = argv[++i];
    } else if (arg == "--header" && need(2)) {
      headerOut = argv[++i];
      headerVariable = argv[++i];
    } else if (arg == "--man" && need(2)) {
      // Indexes instead of two ++i, because the order in which function arguments are evaluated is
      // not fixed.
      pages.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (arg == "--completion" && need(2)) {
      completions.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else {
      std::fputs(kUsage, stderr);
      return Fail("unknown or incomplete argument " + arg);
    }
  }

  std::string helpBytes;
  helpdoc::HelpText help;
  if (!helpPath.empty()) {
    std::string error;
    if (!ReadFile(helpPath, &helpBytes)) return Fail("cannot read " + helpPath);
    if (!helpdoc::ParseHelpText(helpBytes, &help, &error)) return Fail(helpPath + ": " + error);
  } else if (!headerOut.empty()) {
    return Fail("--header needs --help-text");
  }

  if (!headerOut.empty()) {
    // The header wraps the help text in a raw string literal, which ends at this sequence wherever
    // it occurs.
    const char* kEnd = ")help\"";
    if (helpBytes.find(kEnd) != std::string::npos) return Fail(helpPath + " holds " + kEnd + ", which ends the literal");
    // Without a '/' in the path rfind gives npos, and npos + 1 wraps to 0, so the whole path is
    // used as the name.
    std::string header = "// Made at build time from " + helpPath.substr(helpPath.rfind('/') + 1) +
                         ": change that file.\n#pragma once\n\ninline constexpr char " + headerVariable +
                         "[] = R\"help(" + helpBytes + ")help\";\n";
    if (!WriteFile(headerOut, header)) return Fail("cannot write " + headerOut);
  }

  // Takes `values` by copy, since the -D values are laid over it and win over a help text value of
  // the same name. The output is opened only after the template has been filled, so a bad template
  // leaves the old output alone.
  auto produce = [&](const std::pair<std::string, std::string>& job, Values values) {
    for (const auto& [name, value] : defines) values[name] = value;
    std::string templ, out, error;
    if (!ReadFile(job.first, &templ)) return Fail("cannot read " + job.first);
    if (!Fill(templ, values, &out, &error)) return Fail(job.first + ": " + error);
    if (!WriteFile(job.second, out)) return Fail("cannot write " + job.second);
    return 0;
  };
  // Without a help text the -D values are the sole source, and a template that asks for @OPTIONS@
  // fails in Fill unless -D supplies it.
  Values noHelp;
  // The first failure ends the run; outputs written before it stay on disk.
  for (const auto& job : pages)
    if (int rc = produce(job, helpPath.empty() ? noHelp : ManValues(help))) return rc;
  for (const auto& job : completions)
    if (int rc = produce(job, helpPath.empty() ? noHelp : CompletionValues(help))) return rc;
  return 0;
}
