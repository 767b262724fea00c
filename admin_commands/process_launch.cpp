/*
 * Starts a command line through a writable, bounded buffer and keeps the wait times that the
 * commands read.
 */
#include "admin_commands/process_launch.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<DWORD> g_endWait{20000};
std::atomic<DWORD> g_startPause{1000};
}  // namespace

bool StartCommandLine(const CString& commandLine, PROCESS_INFORMATION* info, int addedQuotes) {
  if (commandLine.GetLength() - addedQuotes > DEVICE_COMMAND_LINE_LIMIT) return false;
  // Room for 259 characters, two quotes and the terminator: 262 in all. The zero fill supplies the
  // terminator, and CreateProcess needs text it may modify.
  WCHAR buffer[DEVICE_COMMAND_LINE_LIMIT + 3] = {};
  std::copy_n(commandLine.GetString(), commandLine.GetLength(), buffer);
  STARTUPINFO startup{};
  startup.cb = DEVICE_STARTUPINFO_SIZE;
  return ::CreateProcess(nullptr, buffer, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info) != FALSE;
}

DWORD ProcessEndWaitMilliseconds() { return g_endWait; }
DWORD ProcessStartPauseMilliseconds() { return g_startPause; }

void admin_test::SetProcessWaits(DWORD endWait, DWORD startPause) {
  g_endWait = endWait;
  g_startPause = startPause;
}
