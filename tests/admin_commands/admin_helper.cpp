// A second process for the command tests, driven by its arguments:
//   find <pid>      FindProcess for its own executable name; ends with 0 when
//                   it finds process <pid>, 1 when it finds none, 2 otherwise
//   terminate <pid> ends with the result of CAF_TerminateProcess (short waits)
//   sleep <ms>      prints "sleeping", sleeps, then ends with 0
//   /regserver      registers "<own name>.DriverServer" with kDemoClass, as a
//                   local server does when asked to
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "admin_commands/process_commands.h"
#include "admin_commands/process_launch.h"
#include "platform/files/module_path.h"
#include "platform/registry/winreg.h"

namespace {

CString OwnName() {
  WCHAR path[MAX_PATH];
  GetModuleFileName(nullptr, path, MAX_PATH);
  CString full(path);
  return full.Mid(full.ReverseFind(u'\\') + 1);
}

int RegisterDriverServer() {
  CString name = OwnName();
  int dot = name.ReverseFind(u'.');
  if (dot >= 0) name = name.Left(dot);
  CString path = name + u".DriverServer\\CLSID";
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 3;
  const char16_t text[] = u"{D3D0C0DE-1234-5678-9ABC-DEF012345678}";
  LONG rc = RegSetValueEx(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "find" && argc > 2) {
    CAF_GetAllProcesses command;
    CProcessItem item;
    if (!command.FindProcess(OwnName(), item)) return 1;
    return item.m_dwProcessID == static_cast<DWORD>(std::atol(argv[2])) ? 0 : 2;
  }
  if (mode == "terminate" && argc > 2) {
    admin_test::SetProcessWaits(2000, 10);
    CAF_TerminateProcess command;
    return command.TerminateProcess(static_cast<DWORD>(std::atol(argv[2])), 3);
  }
  if (mode == "sleep" && argc > 2) {
    // Says so once it runs as itself, so a test can wait for that.
    std::puts("sleeping");
    std::fflush(stdout);
    usleep(static_cast<useconds_t>(std::atol(argv[2])) * 1000);
    return 0;
  }
  if (mode == "/regserver") return RegisterDriverServer();
  std::fprintf(stderr, "admin_helper: unknown mode '%s' (find, terminate, sleep, /regserver)\n", mode.c_str());
  return 64;
}
