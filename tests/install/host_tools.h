// Programs of the host the install tests call: a shell, a manual page linter.
#pragma once

#include <string>
#include <vector>

// The program's path from $PATH; empty when it is not installed.
std::string FindOnPath(const std::string& name);

// The manual page linter there is: mandoc -T lint, else groff -man -ww -z.
// Empty `command` when neither is installed.
struct ManLinter {
  std::vector<std::string> command;  // the page's path goes last
};
ManLinter FindManLinter();
