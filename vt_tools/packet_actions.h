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
// Lets the module at `path` register itself; TRUE when it did.
BOOL RegisterPacketModule(LPCWSTR path);

namespace vt_test {
typedef BOOL (*PacketActionHook)(LPCWSTR text);
// Replaces the run and register actions (null restores them); for tests.
void SetPacketActionHooks(PacketActionHook run, PacketActionHook registerModule);
}  // namespace vt_test
