// Talking to the user: output, one-line errors, and questions on a terminal.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

namespace regtool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

void Print(const std::string& text);  // UTF-8 to standard output
// "ERROR: <message>." on standard error; returns kExitFailed.
int Fail(const std::string& message);
// Why a registry call failed, in words: the store's own trouble when there is
// one (damaged file, read-only directory ...), else the meaning of `code`.
std::string Describe(LONG code);

enum class Answer { kYes, kNo, kNoTerminal };
// Asks "<question> (Yes/No)?" when standard input is a terminal.
Answer Confirm(const std::string& question);

}  // namespace regtool
