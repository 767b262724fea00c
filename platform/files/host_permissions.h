// Execute permission on the host. The device runs a program by its file's
// extension and has no such permission; here a program file that a program
// wrote (a restored file packet, say) needs it before it can be started.
#pragma once

#include "platform/base/wintypes.h"

// Gives the owner of the regular file `name` execute permission
// (`executable` TRUE) or takes it back (FALSE); group and others are left
// as they are. Never through a link: a link at `name` gets
// ERROR_ACCESS_DENIED. `wasExecutable` (optional) receives whether the owner
// had it before, so a caller can put back what it found.
BOOL SetFileOwnerExecutable(LPCWSTR name, BOOL executable, BOOL* wasExecutable);
