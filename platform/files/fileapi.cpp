/*
 * Turns device-style file calls into operations on host descriptors, with each open file kept as a
 * FileObject in the kernel handle table. CreateFile converts the name, opens or creates the host
 * file, settles sharing, truncates if asked, stores attributes and inserts the object. That order
 * matters, because a refused open must leave existing contents alone. Later calls find the object
 * again by its handle, and reads, writes and seeks share the one file position the host keeps for
 * its descriptor. Host errors are translated into last-error codes.
 */
#include "platform/files/fileapi.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/handles.h"
#include "platform/base/systime.h"
#include "platform/base/winerror.h"
#include "platform/files/file_errors.h"
#include "platform/files/file_attributes.h"
#include "platform/files/paths.h"
#include "platform/files/share_locks.h"

namespace {

// Owns both descriptors until the last shared_ptr to it goes, so a call still working on the
// object keeps them open even if the handle is closed meanwhile.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, int lockFd, std::string path) : fd_(fd), lockFd_(lockFd), path_(std::move(path)) {}
  ~FileObject() override {
    // For readable opens lockFd_ is fd_ itself. Closing it twice could hit an unrelated descriptor
    // that another thread has just been given under the same number.
    if (lockFd_ >= 0 && lockFd_ != fd_) ::close(lockFd_);
    if (fd_ >= 0) ::close(fd_);
  }
  bool IsSignaled() const override { return true; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  int lockFd_;  // carries the sharing locks; a second, readable descriptor for write-only opens
  std::string path_;
};

// When the lookup finds no FileObject the last error is already set here, so callers only return
// their own failure value.
std::shared_ptr<FileObject> FindFile(HANDLE file) {
  auto object = LookupKernelObjectAs<FileObject>(file);
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Opens `path`, creating it when `mayCreate`; `created` tells whether this
// call made the file. Creation goes first with O_EXCL so the answer is exact.
int OpenHost(const std::string& path, int flags, bool mayCreate, bool exclusive, mode_t mode, bool* created) {
  *created = false;
  for (;;) {
    if (mayCreate) {
      // With O_EXCL the host answers EEXIST even for a symbolic link at the name, dangling or not,
      // so a link is never followed to create a file elsewhere.
      int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
      if (fd >= 0) {
        *created = true;
        return fd;
      }
      // For a non-exclusive create EEXIST just leads on to the plain open below. errno stays as
      // open() left it, for CreateFile to translate.
      if (errno != EEXIST || exclusive) return -1;
    }
    int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT || !mayCreate) return fd;
    // Removed between the two attempts: create it after all.
  }
}

int LockDescriptorFor(int fd, DWORD access) {
  // A readable descriptor is returned unchanged, which is why callers compare lockFd with fd
  // before closing it. A write-only one is reopened through /proc, which reaches the file already
  // open even if its name has been moved or reused since.
  if ((access & GENERIC_WRITE) == 0 || (access & GENERIC_READ) != 0) return fd;
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

HANDLE CreateFile(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creation,
                  DWORD flagsAndAttributes, HANDLE templateFile) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = DevicePathToHost(name);
  bool read = (access & GENERIC_READ) != 0;
  bool write = (access & GENERIC_WRITE) != 0;
  // O_NONBLOCK keeps the open itself from waiting on a FIFO for a writer or
  // a reader that may never come; reads and writes wait as usual afterwards.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  if ((flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0) flags |= O_NOFOLLOW;
  bool mayCreate = false, exclusive = false, truncate = false;
  // Each disposition reduces to three switches. CREATE_ALWAYS, for example, creates a missing file
  // and empties an existing one, while TRUNCATE_EXISTING sets no mayCreate and so fails on a
  // missing file.
  switch (creation) {
    // A new file is never reached through a link someone left at its name.
    case CREATE_NEW: mayCreate = exclusive = true; flags |= O_NOFOLLOW; break;
    case CREATE_ALWAYS: mayCreate = truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: mayCreate = true; break;
    case TRUNCATE_EXISTING: truncate = true; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // The mode counts only when this call creates the file, and the process umask narrows it
  // further. Even with 0444 the creating descriptor keeps the write access it was opened with; the
  // restriction meets later opens.
  mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  bool created = false;
  int fd = OpenHost(path, flags, mayCreate, exclusive, mode, &created);
  if (fd < 0) {
    // O_NOFOLLOW met a link: the entry is not one this open may use.
    if (errno == ELOOP && (flags & O_NOFOLLOW) != 0) SetLastError(ERROR_ACCESS_DENIED);
    else SetLastErrorFromErrno(errno, path);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // The host lets a directory be opened read-only, so it has to be recognised and turned away
  // here.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int lockFd = LockDescriptorFor(fd, access);
  // Sharing is decided before anything is truncated: a refused open changes nothing.
  if (lockFd >= 0 && share_locks::Acquire(lockFd, access, shareMode) == share_locks::Result::Violation) {
    if (lockFd != fd) ::close(lockFd);
    ::close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  // A file this call created is already empty. Without GENERIC_WRITE the descriptor cannot be
  // truncated, so CREATE_ALWAYS on an existing file then fails with EINVAL or EBADF, reported as
  // access denied.
  if (truncate && !created && ::ftruncate(fd, 0) != 0) {
    // Saved first, because the close calls may overwrite errno.
    int error = errno;
    if (lockFd >= 0 && lockFd != fd) ::close(lockFd);
    ::close(fd);
    SetLastError(error == EINVAL || error == EBADF ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(error));
    return INVALID_HANDLE_VALUE;
  }
  if (created) {
    DWORD attributes = flagsAndAttributes & kStoredAttributeMask;
    // A usable template overrides the caller's attributes: the new file takes its permission bits
    // and its stored attributes instead. An existing file that was merely opened or truncated
    // keeps its own.
    if (int templateFd = HostFdOfFile(templateFile); templateFd >= 0) {
      struct stat model;
      if (fstat(templateFd, &model) == 0) ::fchmod(fd, model.st_mode & 07777);
      attributes = LoadStoredAttributes(templateFd);
    }
    if (attributes != 0) StoreAttributes(fd, attributes);
  }
  // On these two dispositions the last error carries information although the open succeeded:
  // ERROR_ALREADY_EXISTS means an existing file was opened. The other dispositions do not set it
  // on success.
  if (creation == OPEN_ALWAYS || creation == CREATE_ALWAYS) SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  // From here on the FileObject owns both descriptors; until this point each failure path has to
  // close them itself.
  return InsertKernelObject(std::make_shared<FileObject>(fd, lockFd, path));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID) {
  auto f = FindFile(file);
  if (read != nullptr) *read = 0;
  if (f == nullptr) return FALSE;
  DWORD done = 0;
  // The host may deliver fewer bytes than asked for, so reading goes on until the request is
  // filled or the file ends. A signal that interrupts the call only causes a retry.
  while (done < toRead) {
    ssize_t n = ::read(f->fd(), static_cast<char*>(buffer) + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    // End of file is a success with a short count: asking for 100 bytes when 30 remain gives TRUE
    // and 30, and the next call gives TRUE and 0.
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read != nullptr) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID) {
  auto f = FindFile(file);
  if (written != nullptr) *written = 0;
  if (f == nullptr) return FALSE;
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(f->fd(), static_cast<const char*>(buffer) + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Bytes written before the error are already in the file, so the caller is told how many.
      if (written != nullptr) *written = done;
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  auto f = FindFile(file);
  if (f == nullptr) return INVALID_SET_FILE_POINTER;
  // With distanceHigh the two halves form one signed 64-bit offset: high -1 and low -10 give
  // 0xFFFFFFFFFFFFFFF6, which is -10. Without it, distance alone is widened with its sign.
  int64_t offset = distanceHigh != nullptr
                       ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                              static_cast<uint32_t>(distance))
                       : distance;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t pos = ::lseek(f->fd(), offset, whence);
  if (pos < 0) {
    // The method has been checked by now, so EINVAL points to a resulting position before the
    // start of the file.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : Win32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  // Position 0x100000005 is returned as high 1 and low 5.
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  // A valid low half can equal INVALID_SET_FILE_POINTER. Clearing the last error lets the caller
  // tell that position from a failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto f = FindFile(file);
  if (f == nullptr) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_FILE_SIZE;
  }
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
  // Cleared for the same reason as in SetFilePointer: a size whose low half is 0xFFFFFFFF looks
  // like INVALID_FILE_SIZE.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(st.st_size);
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = FindFile(file);
  if (f == nullptr) return FALSE;
  // The file is cut or extended to the current position, which itself does not move; an extended
  // part reads as zeros.
  off_t pos = ::lseek(f->fd(), 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd(), pos) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = FindFile(file);
  if (f == nullptr) return FALSE;
  if (::fsync(f->fd()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto f = FindFile(file);
  if (f == nullptr) return FALSE;
  struct stat st;
  if (fstat(f->fd(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  // The host keeps no creation time: the status-change time stands in for it.
  if (creation != nullptr) *creation = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  if (lastAccess != nullptr) *lastAccess = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  if (lastWrite != nullptr) *lastWrite = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto f = FindFile(file);
  if (f == nullptr) return FALSE;
  struct timespec times[2];
  // UTIME_OMIT tells the host to leave that time alone, so a null argument keeps the old value and
  // its tv_sec is not looked at.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  int64_t s = 0, ns = 0;
  if (lastAccess != nullptr) {
    FileTimeToUnix(*lastAccess, &s, &ns);
    times[0].tv_sec = s;
    times[0].tv_nsec = ns;
  }
  if (lastWrite != nullptr) {
    FileTimeToUnix(*lastWrite, &s, &ns);
    times[1].tv_sec = s;
    times[1].tv_nsec = ns;
  }
  if (futimens(f->fd(), times) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

// Leaves the last error untouched on a miss, so CreateFile can probe an optional template with it.
// The descriptor is only lent: it still belongs to the FileObject and must not be closed by the
// caller.
int HostFdOfFile(HANDLE file) {
  auto f = LookupKernelObjectAs<FileObject>(file);
  return f == nullptr ? -1 : f->fd();
}

std::string HostPathOfFile(HANDLE file) {
  auto f = LookupKernelObjectAs<FileObject>(file);
  return f == nullptr ? std::string() : f->path();
}

DWORD GetFinalPathNameByHandle(HANDLE file, LPWSTR path, DWORD size, DWORD /*flags*/) {
  auto f = FindFile(file);
  if (f == nullptr) return 0;
  // The descriptor's own link names the file it reached, every link resolved.
  char target[4096];
  std::string link = "/proc/self/fd/" + std::to_string(f->fd());
  ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  // readlink cuts a long target without saying so, so a result that fills the available 4095 bytes
  // is treated as too long.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target - 1) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  CString device = HostPathToDevice(std::string(target, static_cast<size_t>(n)));
  DWORD length = static_cast<DWORD>(device.GetLength());
  // For a path of 10 characters, size 10 returns 11 and copies nothing, while size 11 copies the
  // text with its terminator and returns 10.
  if (path == nullptr || size <= length) return length + 1;
  std::copy_n(device.GetString(), length + 1, path);
  return length;
}
