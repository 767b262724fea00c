// The long waits of the process and registration commands: how long a
// started or closing process is given to end (20000 ms), and the pause after
// a start that is not waited for (1000 ms). Tests shorten them.
#pragma once

#include "platform/base/wintypes.h"

DWORD ProcessEndWaitMilliseconds();
DWORD ProcessStartPauseMilliseconds();

namespace admin_test {
// Replaces both waits; SetProcessWaits(20000, 1000) restores the real ones.
void SetProcessWaits(DWORD endWait, DWORD startPause);
}  // namespace admin_test
