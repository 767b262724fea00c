#include "platform/base/host_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadHostFile(const std::string& path, std::string* bytes, size_t limit) {
  bytes->clear();
  // Non-blocking, so that a FIFO without a writer cannot hold the reader;
  // only regular files are read (a FIFO or a device has no end to wait for).
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  // A regular file too large is refused unread; /proc files report no size.
  if (info.st_size > 0) {
    if (static_cast<unsigned long long>(info.st_size) > limit) {
      close(fd);
      return false;
    }
    bytes->reserve(static_cast<size_t>(info.st_size));
  }
  bool ok = true;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (bytes->size() + static_cast<size_t>(n) > limit) {
      ok = false;
      break;
    }
    bytes->append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  if (!ok) bytes->clear();
  return ok;
}
