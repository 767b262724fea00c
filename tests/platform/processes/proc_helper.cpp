// A second process for the process tests, driven by its arguments:
//   exit <code>        ends with that exit code
//   sleep <ms>         sleeps, then ends with 0
//   open <pid>         OpenProcess(SYNCHRONIZE); ends with 0 or the error code
//   record <file> ...  writes each further argument on a line of <file> (a device path)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/thread.h"
#include "platform/base/winerror.h"
#include "platform/files/paths.h"
#include "platform/processes/processes.h"

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "sleep" && argc > 2) {
    usleep(static_cast<useconds_t>(std::atol(argv[2])) * 1000);
    return 0;
  }
  if (mode == "open" && argc > 2) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::atol(argv[2])));
    if (h == nullptr) return static_cast<int>(GetLastError());
    CloseHandle(h);
    return 0;
  }
  if (mode == "record" && argc > 2) {
    std::string path = DevicePathToHost(CString::FromUtf8(argv[2]));
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return 3;
    for (int i = 3; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 0;
  }
  std::fprintf(stderr, "proc_helper: unknown mode '%s' (exit, sleep, open, record)\n", mode.c_str());
  return 64;
}
