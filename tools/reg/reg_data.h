// Value data as the reg tool reads it from /d and shows it in query output.
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace regtool {

// /d text to the bytes of a value of `type`: strings with their terminator,
// REG_MULTI_SZ split at the two characters "\0", numbers in decimal or 0x hex,
// REG_BINARY and REG_NONE as hexadecimal digit pairs. False with `error`.
bool ParseData(DWORD type, const std::u16string& text, std::vector<BYTE>* data, std::string* error);

// The data column of query output (UTF-8): text for strings, "\0" between the
// strings of a REG_MULTI_SZ, 0x... for numbers, upper-case hex for the rest.
std::string FormatData(DWORD type, const std::vector<BYTE>& data);

}  // namespace regtool
