// Whether a password is stored under the settings key, told without
// decrypting it: a script that checks a device needs no more, and the
// program never reads a password back.
#pragma once

#include "platform/base/wintypes.h"

enum class StoredPassword {
  kUnset,  // no value (or an empty one)
  kEmpty,  // the encoding of the empty password under the current key
  kSet,    // anything else
};

// For "Password" or "PasswordViewOnly" under the settings key.
StoredPassword StoredPasswordState(LPCWSTR valueName);
