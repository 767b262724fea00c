/*
 * Chooses the directory for the device's state from the environment or the user's home, and checks
 * that other users cannot tamper with it. Writers go through DeviceStateDir, which creates what is
 * missing and then checks the directory itself and everything above it; readers use
 * ExistingDeviceStateDir, which makes the same checks but creates nothing. The first check that
 * fails supplies the error text, and the caller gets an empty path.
 */
#include "platform/base/state_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char kAdvice[] = "; make it a directory of your own with mode 0700, or set DEVICE_STATE_DIR to one";

// mkdir -p with owner-only permissions for what it creates.
bool MakeDirs(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    if (error != nullptr) *error = path + " exists and is not a directory";
    return false;
  }
  size_t slash = path.find_last_of('/');
  // Parents come first, by recursion: for /a/b/c it makes /a, then /a/b, then /a/b/c. A slash at
  // position 0 ends it, since the root exists.
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash), error)) return false;
  // EEXIST means that something appeared after the stat above, such as a directory made by another
  // process; the callers' later checks judge what it is.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error != nullptr) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool OursOrRoot(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

bool OthersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

std::string Octal(mode_t mode) {
  // The mask leaves at most four octal digits, so the text fits: a directory with st_mode 040775
  // gives "0775".
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Home directory of this user: $HOME, else the password database. Never a
// shared folder that another user could have made first.
std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit. The buffer then starts at 16384 bytes and doubles
  // while the entry does not fit, up to 1 MiB.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::string();
  return found->pw_dir;
}

// Every directory above `dir` (resolved, since links such as /var/run are
// common there): owned by this user or root, and writable by no one else
// unless sticky, so nobody else can rename or replace what lies below.
bool AncestorsTrusted(const std::string& dir, std::string* error) {
  size_t slash = dir.find_last_of('/');
  // The parent of "state" is ".", that of "/state" is "/", and that of "/a/state" is "/a".
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  char resolved[PATH_MAX];
  if (realpath(parent.c_str(), resolved) == nullptr) {
    if (error != nullptr) *error = "cannot resolve " + parent + ": " + std::strerror(errno);
    return false;
  }
  std::string at = resolved;
  for (;;) {
    struct stat st;
    if (stat(at.c_str(), &st) != 0) {
      if (error != nullptr) *error = "cannot examine " + at + ": " + std::strerror(errno);
      return false;
    }
    // The sticky bit stops users from renaming or deleting each other's entries, so /tmp with mode
    // 1777 passes while a directory with mode 0775 is refused.
    if (!OursOrRoot(st) || (OthersMayWrite(st) && (st.st_mode & S_ISVTX) == 0)) {
      if (error != nullptr)
        *error = "refusing the device state directory " + dir + ": the directory above it, " + at +
                 (OursOrRoot(st) ? ", may be written by others (mode " + Octal(st.st_mode) + ")"
                                 : ", belongs to another user (uid " + std::to_string(st.st_uid) + ")") +
                 kAdvice;
      return false;
    }
    // Tested after the checks, so the root directory is examined too before the walk ends.
    if (at == "/") return true;
    size_t cut = at.find_last_of('/');
    at = cut == 0 ? "/" : at.substr(0, cut);
  }
}

// A trailing slash would make lstat follow a link instead of reporting it, and would make the
// parent search return the directory itself. "/a/b//" becomes "/a/b"; "/" stays.
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool IsTrustedDirectory(const std::string& path, std::string* error) {
  struct stat st;
  std::string reason;
  // lstat, not stat, so that a link is seen as a link and not as the directory it points to.
  if (lstat(path.c_str(), &st) != 0) {
    reason = std::string("cannot examine it: ") + std::strerror(errno);
  } else if (S_ISLNK(st.st_mode)) {
    reason = "it is a link";
  } else if (!S_ISDIR(st.st_mode)) {
    reason = "it is not a directory";
  } else if (!OursOrRoot(st)) {
    reason = "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  } else if (OthersMayWrite(st)) {
    reason = "others may write to it (mode " + Octal(st.st_mode) + ")";
  } else {
    return true;
  }
  if (error != nullptr) *error = "refusing " + path + ": " + reason + kAdvice;
  return false;
}

std::string DeviceStateDirPath() {
  // Used as given, without a subdirectory added. A variable that is set but empty counts as unset,
  // here and below.
  if (const char* dir = std::getenv("DEVICE_STATE_DIR"); dir != nullptr && *dir != 0) return dir;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg != 0)
    return std::string(xdg) + "/quintara-device";
  std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/.local/state/quintara-device";
}

std::string DeviceStateDir(std::string* error) {
  std::string path = Trimmed(DeviceStateDirPath());
  if (path.empty()) {
    if (error != nullptr) *error = "there is no home directory to keep the device state in; set HOME or DEVICE_STATE_DIR";
    return std::string();
  }
  if (!MakeDirs(path, error) || !IsTrustedDirectory(path, error) || !AncestorsTrusted(path, error))
    return std::string();
  return path;
}

std::string ExistingDeviceStateDir(std::string* error, bool* exists) {
  *exists = false;
  std::string path = Trimmed(DeviceStateDirPath());
  if (path.empty()) {
    if (error != nullptr) *error = "there is no home directory to keep the device state in; set HOME or DEVICE_STATE_DIR";
    return std::string();
  }
  struct stat st;
  // Only these two errors mean that nothing is there yet. Any other failure, such as a denied
  // search, goes on to IsTrustedDirectory, which reports it.
  if (lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return path;
  if (!IsTrustedDirectory(path, error) || !AncestorsTrusted(path, error)) return std::string();
  *exists = true;
  return path;
}
