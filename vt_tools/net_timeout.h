// The network time-outs, read from section "NETZ" of "KALON6.INI" in the
// program's directory. Neither is ever below 5000 ms.
#pragma once

#include "platform/base/wintypes.h"

// "NET_TIMEOUT_MSEC", 30000 when missing; read again on every call.
DWORD GetNetTimeout();
// "NET_NETMODULTIMEOUT_MSEC", GetNetTimeout() when missing; read on the
// first call only and fixed for the life of the process.
DWORD GetNetModuleTimeout();

namespace vt_test {
// Forgets the fixed network-module time-out, as at process start.
void ResetNetModuleTimeout();
}  // namespace vt_test
