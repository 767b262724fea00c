// The store's own cost for one large value, the floor under `reg import`:
// sets HKLM\Software\Big\big to `bytes` bytes (REG_BINARY) made in memory,
// flushes and exits. Run by reg_transfer_bench beside the tool.
//
//   reg_value_floor <bytes>
#include <cstdlib>
#include <vector>

#include "platform/registry/winreg.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<BYTE> data(std::strtoul(argv[1], nullptr, 10));
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7 + (i >> 8));
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Big", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 1;
  if (RegSetValueEx(key, u"big", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
    return 1;
  RegCloseKey(key);
  return RegFlushKey(HKEY_LOCAL_MACHINE) == ERROR_SUCCESS ? 0 : 1;
}
