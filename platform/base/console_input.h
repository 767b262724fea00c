// Lines from standard input for programs that take secrets there: a pipe or
// file is read as it is; a terminal is asked with a prompt and no echo, and
// its modes are given back even when a signal ends the process meanwhile.
#pragma once

#include <string>

// Whether standard input is a terminal (a person types the lines).
bool StdinIsTerminal();

// One line from standard input, without its line end ("\n", "\r\n"). False at
// the end of the input with nothing read, or on a read error.
bool ReadStdinLine(std::string* line);

// On a terminal: writes `prompt` to standard error, reads one line with echo
// off and ends the line on standard error. Elsewhere the same as
// ReadStdinLine (no prompt).
bool ReadSecretLine(const char* prompt, std::string* line);
