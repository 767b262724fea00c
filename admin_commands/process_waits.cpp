/*
 * Keeps both waits in atomics, so one thread can replace them while another reads.
 */
#include "admin_commands/process_waits.h"

#include <atomic>

namespace {
std::atomic<DWORD> g_endWait{20000};
std::atomic<DWORD> g_startPause{1000};
}  // namespace

DWORD ProcessEndWaitMilliseconds() { return g_endWait; }
DWORD ProcessStartPauseMilliseconds() { return g_startPause; }

void admin_test::SetProcessWaits(DWORD endWait, DWORD startPause) {
  g_endWait = endWait;
  g_startPause = startPause;
}
