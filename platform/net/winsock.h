// The part of the device's Windows sockets that the program uses: the
// device's host name.
#pragma once

#include "platform/base/wintypes.h"

#define SOCKET_ERROR (-1)

// Copies the host name, zero-terminated, into `name`. SOCKET_ERROR when the
// buffer is null or too small (nothing useful is written then).
int gethostname(char* name, int nameLength);
