// Sharing modes between every process that uses the platform (internal).
//
// Each open records what it does and what it denies as shared
// open-file-description locks on four bytes far beyond any data: "open for
// read", "open for write", "denies read", "denies write". An open first tests
// the others' bytes that conflict with it, then takes its own. A whole-file
// flock() on the same description serialises these two steps between
// openers, so two conflicting opens can never both pass. The locks go away
// with the last descriptor of the open, so a killed process leaves none.
#pragma once

#include "platform/base/wintypes.h"

namespace share_locks {

enum class Result { Granted, Violation, Unsupported };

// `fd` must be open for reading (shared locks need it). Unsupported when the
// host file system has no such locks: sharing is then not enforced.
Result Acquire(int fd, DWORD access, DWORD shareMode);

// Holds the opener gate of a file while a path operation (delete, move)
// checks that nobody has the file open and then acts on it.
class PathGuard {
 public:
  explicit PathGuard(const char* hostPath);
  ~PathGuard();
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;
  // True when some open of the file is recorded.
  bool InUse() const { return inUse_; }

 private:
  int fd_ = -1;
  bool inUse_ = false;
};

}  // namespace share_locks
