/*
 * Turns an open's access and share mode into read locks on four marker bytes. Acquire holds the
 * flock gate while HeldByOthers tests the conflicting bytes and Take then marks its own. PathGuard
 * keeps the same gate for its whole lifetime and tests all four bytes at once.
 */
#include "platform/files/share_locks.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/files/fileapi.h"

namespace share_locks {
namespace {

// Far beyond the largest file any host file system stores.
constexpr off_t kLockBase = 0x7FFFFFFF00000000LL;
enum Byte : off_t { kOpenRead = 0, kOpenWrite = 1, kDenyRead = 2, kDenyWrite = 3, kCount = 4 };

// Probes with a write lock because that conflicts with the read locks Take places. F_OFD_GETLK
// places nothing and does not report locks of this same description.
bool HeldByOthers(int fd, off_t byte, off_t count = 1) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = count;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Read locks do not exclude each other, so several opens can mark the same byte.
bool Take(int fd, off_t byte) {
  struct flock fl = {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool LockGate(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

Result Acquire(int fd, DWORD access, DWORD shareMode) {
  bool read = (access & GENERIC_READ) != 0;
  bool write = (access & GENERIC_WRITE) != 0;
  bool shareRead = (shareMode & FILE_SHARE_READ) != 0;
  bool shareWrite = (shareMode & FILE_SHARE_WRITE) != 0;
  if (!LockGate(fd)) return Result::Unsupported;
  Result result = Result::Granted;
  // Reading with only FILE_SHARE_READ tests kDenyRead and kOpenWrite, then takes kOpenRead and
  // kDenyWrite.
  if ((read && HeldByOthers(fd, kDenyRead)) || (write && HeldByOthers(fd, kDenyWrite)) ||
      (!shareRead && HeldByOthers(fd, kOpenRead)) || (!shareWrite && HeldByOthers(fd, kOpenWrite))) {
    result = Result::Violation;
  } else if ((read && !Take(fd, kOpenRead)) || (write && !Take(fd, kOpenWrite)) ||
             (!shareRead && !Take(fd, kDenyRead)) || (!shareWrite && !Take(fd, kDenyWrite))) {
    result = Result::Unsupported;
  }
  flock(fd, LOCK_UN);
  return result;
}

PathGuard::PathGuard(const char* hostPath) {
  // O_NONBLOCK keeps a FIFO without a writer from stalling the open.
  fd_ = open(hostPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) return;
  if (!LockGate(fd_)) {
    close(fd_);
    fd_ = -1;
    return;
  }
  inUse_ = HeldByOthers(fd_, 0, kCount);
}

PathGuard::~PathGuard() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
}

}  // namespace share_locks
