// Where reg export writes. A regular file is replaced whole (a new file
// beside it, renamed over it once complete, with the old file's mode), so a
// failed export never leaves half a file where a good one was. A link is
// written through to the file it names, unless another user made it. A FIFO, a terminal or "-" (standard
// output) is written as a stream. Anything else is refused.
#pragma once

#include <string>

namespace regtool {

class ExportTarget {
 public:
  ExportTarget() = default;
  ~ExportTarget();
  ExportTarget(const ExportTarget&) = delete;
  ExportTarget& operator=(const ExportTarget&) = delete;

  // Decides how `path` is written and makes ready to; false with Error() when
  // it cannot or must not be written.
  bool Open(const std::string& path);
  // True when `path` names something whose content an export would replace
  // (an existing regular file, directly or through a link), so the user is
  // asked first. Streams are not asked about.
  static bool WouldReplace(const std::string& path);
  bool IsStandardOutput() const { return standardOutput_; }

  bool Write(const std::string& bytes);
  // Completes the file (syncs and renames it into place); false with Error().
  bool Finish();
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what, int error);
  bool OpenReplacement(const std::string& target, bool existing);

  std::string target_;  // the regular file replaced, when not a stream
  std::string temp_;
  int fd_ = -1;
  bool stream_ = false;
  bool standardOutput_ = false;
  bool done_ = false;
  std::string error_;
};

}  // namespace regtool
