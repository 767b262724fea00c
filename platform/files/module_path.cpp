/*
 * Reports where the running program lies, as a device path. The path comes from the host's link to
 * the executable, unless platform_test::SetModuleFileName has set a replacement, which is
 * consulted first on each call and guarded by a mutex.
 */
#include "platform/files/module_path.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>

#include "platform/base/winerror.h"
#include "platform/files/paths.h"

namespace {

std::mutex g_overrideMutex;
// Owned here and touched only under g_overrideMutex. Readers take a copy while holding the lock,
// since SetModuleFileName deletes the old string.
CString* g_override = nullptr;

// The running executable never changes, so its path is read once.
const CString& RealExecutablePath() {
  static const CString path = [] {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // A completely filled buffer may mean a cut path, so it counts as a failure and yields an
    // empty path.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return CString();
    return HostPathToDevice(std::string(buffer, static_cast<size_t>(n)));
  }();
  return path;
}

// Keeps the final backslash: "\app\tool.exe" gives "\app\". Without a backslash, ReverseFind
// returns -1 and the result is empty.
CString DirectoryOf(const CString& path) { return path.Left(path.ReverseFind(u'\\') + 1); }

CString ExecutablePath() {
  {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    if (g_override != nullptr) return *g_override;
  }
  return RealExecutablePath();
}

}  // namespace

DWORD GetModuleFileName(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  CString path = ExecutablePath();
  if (path.IsEmpty()) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD length = static_cast<DWORD>(path.GetLength());
  // A path of 10 characters with size 10 is cut to 9 plus the terminator and returns 10; size 11
  // holds it whole.
  if (length >= size) {
    std::copy_n(path.GetString(), size - 1, fileName);
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy_n(path.GetString(), length + 1, fileName);
  SetLastError(ERROR_SUCCESS);
  return length;
}

CString GetProgramDirectory() {
  {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    if (g_override != nullptr) return DirectoryOf(*g_override);
  }
  // Only the real directory is cached, so a replacement can come and go without leaving a stale
  // value.
  static const CString directory = DirectoryOf(RealExecutablePath());
  return directory;
}

namespace platform_test {

void SetModuleFileName(LPCWSTR devicePath) {
  std::lock_guard<std::mutex> lock(g_overrideMutex);
  delete g_override;
  g_override = devicePath != nullptr ? new CString(devicePath) : nullptr;
}

}  // namespace platform_test
