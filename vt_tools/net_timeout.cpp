#include "vt_tools/net_timeout.h"

#include <atomic>

#include "vt_tools/profile.h"

namespace {

constexpr DWORD kFloor = 5000;
constexpr LPCWSTR kFile = u"KALON6.INI";
constexpr LPCWSTR kSection = u"NETZ";

std::atomic<DWORD> g_moduleTimeout{0};

// Compared as unsigned: -1 in the file is a very long time-out, not a short one.
DWORD AtLeastFloor(int value) { return static_cast<DWORD>(value) < kFloor ? kFloor : static_cast<DWORD>(value); }

}  // namespace

DWORD GetNetTimeout() { return AtLeastFloor(ProfileGetInt(kSection, u"NET_TIMEOUT_MSEC", 30000, kFile)); }

DWORD GetNetModuleTimeout() {
  DWORD cached = g_moduleTimeout.load();
  if (cached != 0) return cached;
  DWORD value = AtLeastFloor(
      ProfileGetInt(kSection, u"NET_NETMODULTIMEOUT_MSEC", static_cast<int>(GetNetTimeout()), kFile));
  g_moduleTimeout.store(value);
  return value;
}

namespace vt_test {

void ResetNetModuleTimeout() { g_moduleTimeout.store(0); }

}  // namespace vt_test
