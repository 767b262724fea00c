#include "platform/base/state_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// mkdir -p with owner-only permissions for what it creates.
bool MakeDirs(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    if (error != nullptr) *error = path + " exists and is not a directory";
    return false;
  }
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash), error)) return false;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error != nullptr) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string DeviceStateDirPath() {
  if (const char* dir = std::getenv("DEVICE_STATE_DIR"); dir != nullptr && *dir != 0) return dir;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg != 0)
    return std::string(xdg) + "/quintara-device";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != 0 ? home : "/tmp") + "/.local/state/quintara-device";
}

std::string DeviceStateDir(std::string* error) {
  std::string path = DeviceStateDirPath();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return MakeDirs(path, error) ? path : std::string();
}
