// The passwords of --password-stdin and --view-only-password-stdin: one line
// each from standard input, the primary first. Never from the command line
// or the environment, where ps and the shell history would show them.
#pragma once

#include <optional>
#include <string>

#include "platform/base/cstring.h"

struct ScriptedPasswords {
  std::optional<CString> primary;
  std::optional<CString> viewOnly;
};

// Reads the passwords asked for. On a terminal each is asked twice without
// echo and a mismatch is refused. Says on standard error when only the first
// 8 characters count, and gives the empty-password warning for an empty
// line. False with a message when no usable password came.
bool ReadScriptedPasswords(bool primary, bool viewOnly, ScriptedPasswords* passwords, std::string* error);
