// What a restored file packet runs afterwards: registering a module, adding a
// font, starting a program. The first and the last need the platform's
// process creation and the registration command; each stands behind one
// small function here.
#pragma once

#include "platform/base/cstring.h"

// Longest command line the run action starts (characters, without the terminator).
constexpr int kPacketCommandLineLimit = 1023;

// Starts `commandLine` (nothing awaited); TRUE when it started.
BOOL RunPacketAction(LPCWSTR commandLine);
// Starts the restored program `path` with `arguments` as the line `"path" arguments`:
// quoted, so that no shorter name that someone else put beside it is started
// instead. The host needs execute permission that the device does not: the
// file's owner gets it first, and loses it again when the start fails. FALSE
// for a path with a quote in it (no device file name has one) and for a line
// longer than kPacketCommandLineLimit.
BOOL RunPacketProgram(const CString& path, const CString& arguments);
// Lets the module at `path` register itself; TRUE when it did.
BOOL RegisterPacketModule(LPCWSTR path);

namespace vt_test {
typedef BOOL (*PacketActionHook)(LPCWSTR text);
// Replaces the run and register actions (null restores them); for tests.
void SetPacketActionHooks(PacketActionHook run, PacketActionHook registerModule);
}  // namespace vt_test
