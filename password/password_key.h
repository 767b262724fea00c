// The key under which both VNC passwords are stored.
//
// It must be the key the server decrypts them with. By default it is the key
// VNC servers use for stored passwords; an 8-byte REG_BINARY value
// "PasswordKey" under HKEY_LOCAL_MACHINE\Software\Veltrona\kalVNCCfg replaces
// it. A value of another size or type is ignored. The key is never shown or
// logged.
#pragma once

#include "platform/base/wintypes.h"

#define PASSWORD_KEY_LENGTH 8

extern const WCHAR kPasswordKeyPath[];
extern const WCHAR kPasswordKeyValueName[];

// Fills `key` afresh on every call. The caller wipes it (SecureZeroMemory) as
// soon as the key schedule is set up.
void ReadPasswordKey(BYTE (&key)[PASSWORD_KEY_LENGTH]);
