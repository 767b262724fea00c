#include "platform/files/paths.h"

#include "platform/base/codepage.h"

std::string DevicePathToHost(LPCWSTR devicePath) {
  if (devicePath == nullptr) return std::string();
  std::string host = WideToUtf8(devicePath);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}
