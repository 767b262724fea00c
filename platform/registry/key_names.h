// Key and value names: case-insensitive comparison that keeps the written case,
// key paths split into their names, and the names of the root keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

namespace winreg_detail {

// Upper-cases the letters the device's registry treats as case pairs (ASCII,
// Latin-1, Latin Extended-A, basic Greek and Cyrillic); others are unchanged.
char16_t FoldChar(char16_t c);
// The comparison key of a name: its folded code units, big-endian, so that
// byte order equals code-unit order when the store sorts or indexes it.
std::string FoldKey(std::u16string_view name);
bool NamesEqual(std::u16string_view a, std::u16string_view b);

// "A\B\C" into its names. Null or empty gives no names; one trailing backslash
// is allowed. A leading backslash or an empty name in the middle is
// ERROR_BAD_PATHNAME; a name longer than kRegMaxKeyNameLength is
// ERROR_INVALID_PARAMETER.
LONG SplitKeyPath(const WCHAR* path, std::vector<std::u16string>* names);

// Full name of a predefined root ("HKEY_LOCAL_MACHINE"), or empty for another value.
std::u16string RootKeyName(HKEY root);
// "HKEY_LOCAL_MACHINE" or "HKLM" (any case) to its predefined value; null when unknown.
HKEY RootKeyFromName(std::u16string_view name);

}  // namespace winreg_detail
