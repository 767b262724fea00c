#include "tools/reg/reg_export_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace regtool {

namespace {

// The file a link finally names, or empty with errno set.
std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace

ExportTarget::~ExportTarget() {
  if (fd_ >= 0 && !standardOutput_) close(fd_);
  if (!temp_.empty() && !done_) unlink(temp_.c_str());
}

bool ExportTarget::Fail(const std::string& what, int error) {
  error_ = what + (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
  return false;
}

bool ExportTarget::WouldReplace(const std::string& path) {
  struct stat st;
  return path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ExportTarget::Open(const std::string& path) {
  if (path == "-") {
    stream_ = standardOutput_ = true;
    fd_ = STDOUT_FILENO;
    return true;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Fail("Cannot examine " + path, errno);
    return OpenReplacement(path, false);
  }
  bool link = S_ISLNK(st.st_mode);
  // A link another user made (in a folder others may write, say) names what
  // they chose, not what the caller meant.
  if (link && st.st_uid != geteuid() && st.st_uid != 0)
    return Fail(path + " is a link made by another user (uid " + std::to_string(st.st_uid) + "); it is not followed",
                0);
  // Written through: the link stays and the file it names gets the export.
  if (link && stat(path.c_str(), &st) != 0) return Fail(path + " is a link to a file that cannot be reached", errno);
  if (S_ISREG(st.st_mode)) {
    std::string target = link ? Resolved(path) : path;
    if (target.empty()) return Fail("Cannot resolve " + path, errno);
    return OpenReplacement(target, true);
  }
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Fail("Cannot open " + path, errno);
    struct stat opened;
    // What was opened is what was looked at: a FIFO or a terminal.
    if (fstat(fd, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || (S_ISCHR(opened.st_mode) && isatty(fd)))) {
      close(fd);
      return Fail(path + " is a device other than a terminal; export writes only files, FIFOs, terminals and - "
                         "(standard output)", 0);
    }
    fd_ = fd;
    stream_ = true;
    return true;
  }
  const char* kind = S_ISDIR(st.st_mode) ? "a directory" : S_ISSOCK(st.st_mode) ? "a socket" : "a device";
  return Fail(path + " is " + kind + "; export writes only files, FIFOs, terminals and - (standard output)", 0);
}

bool ExportTarget::OpenReplacement(const std::string& target, bool existing) {
  struct stat old {};
  if (existing && stat(target.c_str(), &old) != 0) return Fail("Cannot examine " + target, errno);
  target_ = target;
  std::string temp = target + ".XXXXXX";
  // A fresh, unpredictable name, made with O_EXCL: nothing planted is followed.
  int fd = mkstemp(temp.data());
  if (fd < 0) return Fail("Cannot write " + target, errno);
  temp_ = temp;
  fd_ = fd;
  // The replacement keeps the old file's mode; it belongs to whoever exports.
  if (existing && fchmod(fd_, old.st_mode & 0777) != 0) return Fail("Cannot write " + target, errno);
  return true;
}

bool ExportTarget::Write(const std::string& bytes) {
  for (size_t done = 0; error_.empty() && done < bytes.size();) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("Cannot write " + (stream_ ? std::string("the output") : target_), n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  return error_.empty();
}

bool ExportTarget::Finish() {
  if (!error_.empty()) return false;
  if (stream_) {
    done_ = true;
    if (standardOutput_) return true;
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || Fail("Cannot write the output", errno);
  }
  if (fsync(fd_) != 0) return Fail("Cannot write " + target_, errno);
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return Fail("Cannot write " + target_, errno);
  if (rename(temp_.c_str(), target_.c_str()) != 0) return Fail("Cannot write " + target_, errno);
  done_ = true;
  return true;
}

}  // namespace regtool
