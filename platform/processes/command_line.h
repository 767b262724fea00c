// The device family's command-line rules, as a pure function of the text and
// a file-existence check (so the rules are tested without any files).
//
// The first token is the program. A quoted first token is taken as it stands,
// up to the closing quote. An unquoted one runs to the first blank, unless
// the line goes on with more blank-separated words: then successively longer
// prefixes ("C:\Program", "C:\Program Files\app", ...) are tried until one
// names an existing file; prefixes longer than any host path, or whose last
// name is longer than any host file name, are not tried. The rest of the line is split into arguments by the
// run-time library's rules (blanks separate, quotes group, 2n backslashes
// before a quote are n backslashes and the quote counts, 2n+1 are n
// backslashes and a literal quote, "" inside quotes is a literal quote).
// No character is special beyond these: there is no shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace processes {

struct SplitCommandLine {
  std::u16string program;  // as written, without quotes; empty when the line has none
  std::vector<std::u16string> arguments;
};

// `resolve` maps a program name to the file it names, or an empty string
// when it names none.
using ProgramResolver = std::function<std::u16string(const std::u16string& name)>;

// The program as found (the resolver's answer for the prefix that named a
// file, or the first token when none did) and the arguments.
SplitCommandLine Split(std::u16string_view line, const ProgramResolver& resolve);

// Arguments only, by the run-time library's rules.
std::vector<std::u16string> SplitArguments(std::u16string_view text);

}  // namespace processes
