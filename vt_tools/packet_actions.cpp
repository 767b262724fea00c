#include "vt_tools/packet_actions.h"

#include <atomic>

namespace {

std::atomic<vt_test::PacketActionHook> g_run{nullptr};
std::atomic<vt_test::PacketActionHook> g_register{nullptr};

}  // namespace

BOOL RunPacketAction(LPCWSTR commandLine) {
  if (auto hook = g_run.load()) return hook(commandLine);
  // Joined up with process creation when it lands.
  return FALSE;
}

BOOL RegisterPacketModule(LPCWSTR path) {
  if (auto hook = g_register.load()) return hook(path);
  // Joined up with the registration command (CAF_RegSrv) when it lands.
  return FALSE;
}

namespace vt_test {

void SetPacketActionHooks(PacketActionHook run, PacketActionHook registerModule) {
  g_run = run;
  g_register = registerModule;
}

}  // namespace vt_test
