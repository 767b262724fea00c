// Starting a program the way the process and registration commands do, and
// their long waits: how long a started or closing process is given to end
// (20000 ms) and the pause after a start that is not waited for (1000 ms).
// Tests shorten the waits.
#pragma once

#include "platform/base/cstring.h"
#include "platform/processes/processes.h"

// Starts `commandLine` through the device's command-line buffer (259
// characters and the terminator): no application name, no inheritance, flags
// 0, start-up information with only its size. A longer line is refused and
// nothing runs: cut to the buffer it would start something else. On success
// the caller closes both handles. `addedQuotes` (0 or 2) quotes the caller put
// around a path of its own making: they do not count toward the 259.
bool StartCommandLine(const CString& commandLine, PROCESS_INFORMATION* info, int addedQuotes = 0);

DWORD ProcessEndWaitMilliseconds();
DWORD ProcessStartPauseMilliseconds();

namespace admin_test {
// Replaces both waits; SetProcessWaits(20000, 1000) restores the real ones.
void SetProcessWaits(DWORD endWait, DWORD startPause);
}  // namespace admin_test
