// Encoding of a VNC password into the 9-byte field the settings record keeps.
//
// A field holds either the placeholder "~~~~~~~~" as 8-bit text with its zero,
// meaning "unchanged, write nothing", or the 8 DES-encrypted bytes followed by a
// zero byte. Encrypted bytes may contain zeros: a field that is not the
// placeholder is always read as exactly 8 bytes, never as text.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/wintypes.h"

#define PASSWORD_FIELD_SIZE 9

extern const WCHAR kPasswordPlaceholder[];    // u"~~~~~~~~"
extern const char kPasswordPlaceholderAnsi[];  // "~~~~~~~~"

// Exactly the placeholder keeps the placeholder; any other text is converted to
// the device ANSI code page, cut or zero-padded to 8 bytes and encrypted under
// the password key. `text` is the caller's own copy: it is wiped and left empty.
void EncodePassword(CString& text, char (&field)[PASSWORD_FIELD_SIZE]);

// True when the field holds the placeholder (compared as zero-terminated text).
bool IsPasswordPlaceholder(const char (&field)[PASSWORD_FIELD_SIZE]);
