#include "vt_tools/packet_actions.h"

#include <atomic>

#include "admin_commands/registration_commands.h"
#include "platform/files/host_permissions.h"
#include "platform/processes/processes.h"

namespace {

std::atomic<vt_test::PacketActionHook> g_run{nullptr};
std::atomic<vt_test::PacketActionHook> g_register{nullptr};

}  // namespace

BOOL RunPacketAction(LPCWSTR commandLine) {
  if (auto hook = g_run.load()) return hook(commandLine);
  // The device's buffer: the caller has refused anything longer already.
  WCHAR buffer[kPacketCommandLineLimit + 1];
  int n = 0;
  for (; commandLine[n] != 0 && n < kPacketCommandLineLimit; ++n) buffer[n] = commandLine[n];
  if (commandLine[n] != 0) return FALSE;
  buffer[n] = 0;
  STARTUPINFO startup{};
  startup.cb = DEVICE_STARTUPINFO_SIZE;
  PROCESS_INFORMATION started{};
  if (!CreateProcess(nullptr, buffer, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) return FALSE;
  // Nothing is awaited: the program runs on by itself.
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  return TRUE;
}

BOOL RunPacketProgram(const CString& path, const CString& arguments) {
  if (path.Find(u'"') >= 0) return FALSE;
  CString commandLine = CString(u"\"") + path + u"\" " + arguments;
  // A line the device's buffer cannot hold is refused whole rather than cut.
  if (commandLine.GetLength() > kPacketCommandLineLimit) return FALSE;
  BOOL wasExecutable = FALSE;
  if (!SetFileOwnerExecutable(path, TRUE, &wasExecutable)) return FALSE;
  if (RunPacketAction(commandLine)) return TRUE;
  if (!wasExecutable) SetFileOwnerExecutable(path, FALSE, nullptr);
  return FALSE;
}

BOOL RegisterPacketModule(LPCWSTR path) {
  if (auto hook = g_register.load()) return hook(path);
  CAF_RegSrv command;
  return command.Register(path) == 1;
}

namespace vt_test {

void SetPacketActionHooks(PacketActionHook run, PacketActionHook registerModule) {
  g_run = run;
  g_register = registerModule;
}

}  // namespace vt_test
