/*
 * Writes results to standard output and errors to standard error, and turns registry codes into
 * words. Fail returns the failing exit code, so a verb can report and end in one statement;
 * Confirm reports a missing terminal rather than guessing an answer.
 */
#include "tools/reg/reg_console.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/base/winerror.h"
#include "platform/registry/registry_status.h"

namespace regtool {

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int Fail(const std::string& message) {
  // Flushed first so that buffered output comes before the error when both streams go to the same
  // place.
  std::fflush(stdout);
  std::string line = "ERROR: " + message;
  if (line.back() != '.') line += '.';
  std::fprintf(stderr, "%s\n", line.c_str());
  return kExitFailed;
}

std::string Describe(LONG code) {
  std::string problem = RegistryStoreProblem();
  if (!problem.empty()) return problem;
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_KEY_DELETED: return "the key was deleted meanwhile";
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return "invalid name";
    case ERROR_OUTOFMEMORY:
    case ERROR_NOT_ENOUGH_MEMORY: return "out of memory";
    default: return "registry error " + std::to_string(code);
  }
}

Answer Confirm(const std::string& question) {
  if (!isatty(STDIN_FILENO)) return Answer::kNoTerminal;
  while (true) {
    Print(question + " (Yes/No)? ");
    std::fflush(stdout);
    std::string line;
    // End of input counts as No, which ends the loop; the newline closes the prompt's line. An
    // unrecognized reply, an empty line included, brings the question again.
    if (!std::getline(std::cin, line)) {
      Print("\n");
      return Answer::kNo;
    }
    for (char& c : line)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (line == "y" || line == "yes") return Answer::kYes;
    if (line == "n" || line == "no") return Answer::kNo;
  }
}

}  // namespace regtool
