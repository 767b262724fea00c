// Path operations of the device platform over host files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/codepage.h"
#include "platform/base/systime.h"
#include "platform/base/winerror.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_errors.h"
#include "platform/files/fileapi.h"
#include "platform/files/paths.h"
#include "platform/files/share_locks.h"

namespace {

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

BOOL FailFromErrno(int error, const std::string& path = std::string()) {
  SetLastErrorFromErrno(error, path);
  return FALSE;
}

// A rename changes directory entries, so it is the directory that has to be synced. "/a/b.txt"
// gives "/a", "/b.txt" gives "/", and a bare "b.txt" gives ".".
void SyncDirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Serves both MoveFile and MoveFileEx. The checks run from source to target, and nothing is
// changed on disk until all of them that apply have passed.
BOOL Move(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
  if (existing == nullptr || newName == nullptr || *existing == 0 || *newName == 0) return Fail(ERROR_PATH_NOT_FOUND);
  std::string from = DevicePathToHost(existing);
  std::string to = DevicePathToHost(newName);
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link is moved as a link and may even be
  // dangling.
  if (lstat(from.c_str(), &st) != 0) return FailFromErrno(errno, from);
  // The guard stays in scope until Move returns, so it spans the rename as well as the check.
  share_locks::PathGuard source(from.c_str());
  if (source.InUse()) return Fail(ERROR_SHARING_VIOLATION);
  bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  struct stat target;
  bool targetExists = lstat(to.c_str(), &target) == 0;
  // Device and inode together identify a file. This test must precede the one for an existing
  // target, or a change of case alone would fail with ERROR_ALREADY_EXISTS.
  if (targetExists && target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
    // The same file under another letter case: the move only changes the case.
    std::string literal = WideToUtf8(newName);
    std::replace(literal.begin(), literal.end(), '\\', '/');
    // With from "/docs/a.txt", a new name spelled "/docs/A.txt" differs and is renamed; an
    // identical spelling needs no work and counts as success.
    if (literal != from && ::rename(from.c_str(), literal.c_str()) != 0) return FailFromErrno(errno);
    return TRUE;
  }
  // A directory at the target is never replaced, even with MOVEFILE_REPLACE_EXISTING.
  if (targetExists && (!replace || S_ISDIR(target.st_mode))) return Fail(ERROR_ALREADY_EXISTS);
  if (targetExists && replace) {
    // The file about to be replaced must not be in use either; this guard lasts through the rename
    // below.
    share_locks::PathGuard old(to.c_str());
    if (old.InUse()) return Fail(ERROR_SHARING_VIOLATION);
    if (::rename(from.c_str(), to.c_str()) != 0) return FailFromErrno(errno);
  } else {
    // RENAME_NOREPLACE makes the host itself refuse a target that appeared after the lstat above,
    // where a plain rename would silently overwrite it. This holds for a replacing move too, if it
    // saw no target at first.
    int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) rc = ::rename(from.c_str(), to.c_str());  // no such flag on this file system
    if (rc != 0) {
      // The source exists, so a missing entry is the target's directory.
      if (errno == ENOENT || errno == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
      if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
      return FailFromErrno(errno);
    }
  }
  if ((flags & MOVEFILE_WRITE_THROUGH) != 0) SyncDirectoryOf(to);
  return TRUE;
}

FILETIME ToFileTime(const struct timespec& t) { return FileTimeFromUnix(t.tv_sec, t.tv_nsec); }

}  // namespace

BOOL MoveFile(LPCWSTR existing, LPCWSTR newName) { return Move(existing, newName, 0); }

BOOL MoveFileEx(LPCWSTR existing, LPCWSTR newName, DWORD flags) { return Move(existing, newName, flags); }

// Works on the entry itself, so deleting a symbolic link leaves the file it leads to. The write
// bit has to be tested explicitly, because unlink asks for permission on the directory and not on
// the file.
BOOL DeleteFile(LPCWSTR name) {
  if (name == nullptr || *name == 0) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = DevicePathToHost(name);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return FailFromErrno(errno, path);
  // Directories go through RemoveDirectory; read-only files stay, as on the device.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) return Fail(ERROR_ACCESS_DENIED);
  // Held until the function returns, so the name is still guarded while it is unlinked.
  share_locks::PathGuard guard(path.c_str());
  if (guard.InUse()) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(path.c_str()) != 0) return FailFromErrno(errno, path);
  return TRUE;
}

BOOL CreateDirectory(LPCWSTR name, LPSECURITY_ATTRIBUTES) {
  if (name == nullptr || *name == 0) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = DevicePathToHost(name);
  // The umask narrows 0777. Only the last component is created, so a missing parent gives ENOENT,
  // reported as path not found; EEXIST also covers a plain file that has the name.
  if (::mkdir(path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return FailFromErrno(errno, path);
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCWSTR name) {
  if (name == nullptr || *name == 0) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = DevicePathToHost(name);
  // rmdir itself refuses a directory that is not empty, and anything that is not a directory,
  // including a link to one.
  if (::rmdir(path.c_str()) != 0) return FailFromErrno(errno, path);
  return TRUE;
}

// Failure is told only by INVALID_FILE_ATTRIBUTES; the reason is in the last error that
// GetFileAttributesEx set.
DWORD GetFileAttributes(LPCWSTR name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesEx(name, GetFileExInfoStandard, &data)) return INVALID_FILE_ATTRIBUTES;
  return data.dwFileAttributes;
}

BOOL SetFileAttributes(LPCWSTR name, DWORD attributes) {
  if (name == nullptr || *name == 0) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = DevicePathToHost(name);
  // The entry itself, held open, so that a link put in its place meanwhile
  // cannot redirect the change to the file it leads to.
  int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return FailFromErrno(errno, path);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    return FailFromErrno(error, path);
  }
  if (S_ISLNK(st.st_mode)) {
    ::close(fd);
    return Fail(ERROR_ACCESS_DENIED);
  }
  // An O_PATH descriptor takes no fchmod; its /proc name reaches exactly that file.
  std::string held = "/proc/self/fd/" + std::to_string(fd);
  mode_t mode = st.st_mode & 07777;
  // Read-only removes every write bit, so 0664 becomes 0444. Clearing it gives back the owner's
  // bit alone, so 0444 becomes 0644 and the group does not regain write access.
  mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? mode & ~0222 : mode | S_IWUSR;
  // An unchanged mode skips chmod, which the host would refuse to anyone but the owner or a
  // privileged process.
  if (wanted != mode && ::chmod(held.c_str(), wanted) != 0) {
    int error = errno;
    ::close(fd);
    return FailFromErrno(error, path);
  }
  StoreAttributes(held, attributes);
  ::close(fd);
  return TRUE;
}

BOOL GetFileAttributesEx(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  if (level != GetFileExInfoStandard || information == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (name == nullptr || *name == 0) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = DevicePathToHost(name);
  struct stat st;
  // stat follows links, so the attributes, times and size are those of the file a link leads to,
  // and a dangling link fails.
  if (stat(path.c_str(), &st) != 0) return FailFromErrno(errno, path);
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
  data->dwFileAttributes = DeviceAttributes(st, LoadStoredAttributes(path));
  // The host keeps no creation time: the status-change time stands in for it.
  data->ftCreationTime = ToFileTime(st.st_ctim);
  data->ftLastAccessTime = ToFileTime(st.st_atim);
  data->ftLastWriteTime = ToFileTime(st.st_mtim);
  // Directories report size 0 instead of the host's own figure. Other sizes are split in halves:
  // 0x140000000 gives high 1 and low 0x40000000.
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}
