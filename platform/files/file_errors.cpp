/*
 * Maps errno values to Win32 codes through a fixed switch in which several values may share a code
 * and unlisted ones become ERROR_GEN_FAILURE. Only ENOENT needs a look at the file system.
 */
#include "platform/files/file_errors.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/base/winerror.h"

namespace {

bool ParentExists(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // Without a slash the parent is the working directory, and with only a leading one it is the
  // root; both are taken to exist.
  if (slash == std::string::npos || slash == 0) return true;
  struct stat st;
  return stat(path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DWORD Win32ErrorFromErrno(int error, const std::string& hostPath) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    // For a missing "/a/b/c.txt" this checks "/a/b": if that is a directory the file is missing,
    // otherwise the path. The check calls stat, which may change errno, so a caller that needs
    // errno later must save it first.
    case ENOENT: return !hostPath.empty() && !ParentExists(hostPath) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EXDEV: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD SetLastErrorFromErrno(int error, const std::string& hostPath) {
  DWORD code = Win32ErrorFromErrno(error, hostPath);
  SetLastError(code);
  return code;
}
