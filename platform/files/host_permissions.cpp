#include "platform/files/host_permissions.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/winerror.h"
#include "platform/files/file_errors.h"
#include "platform/files/paths.h"

BOOL SetFileOwnerExecutable(LPCWSTR name, BOOL executable, BOOL* wasExecutable) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string path = DevicePathToHost(name);
  // The entry itself, held open: a link put in its place cannot redirect the change.
  int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorFromErrno(errno, path);
    return FALSE;
  }
  struct stat st;
  BOOL ok = FALSE;
  if (fstat(fd, &st) != 0) {
    SetLastErrorFromErrno(errno, path);
  } else if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
  } else {
    if (wasExecutable != nullptr) *wasExecutable = (st.st_mode & S_IXUSR) != 0;
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = executable ? mode | S_IXUSR : mode & ~static_cast<mode_t>(S_IXUSR);
    // An O_PATH descriptor takes no fchmod; its /proc name reaches exactly that file.
    std::string held = "/proc/self/fd/" + std::to_string(fd);
    ok = wanted == mode || ::chmod(held.c_str(), wanted) == 0;
    if (!ok) SetLastErrorFromErrno(errno, path);
  }
  ::close(fd);
  return ok;
}
