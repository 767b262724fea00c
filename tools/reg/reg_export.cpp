// reg export: a key tree to a .reg file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/registry/regfile/reg_stream.h"
#include "tools/reg/reg_console.h"
#include "tools/reg/reg_keys.h"
#include "tools/reg/reg_verbs.h"

namespace regtool {

namespace {

// A new file beside the target, renamed over it once complete, so a failed
// export never leaves half a file where a good one was. Written in pieces,
// so an export holds one piece of text at a time (and one key's values), not
// the whole tree's text.
class FileBeside {
 public:
  explicit FileBeside(const std::string& path) : path_(path), temp_(path + ".XXXXXX") {
    fd_ = mkstemp(temp_.data());
    created_ = fd_ >= 0;
    if (!created_) error_ = errno;
  }
  ~FileBeside() {
    if (fd_ >= 0) close(fd_);
    if (created_ && !done_) unlink(temp_.c_str());
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  bool Write(const std::string& bytes) {
    for (size_t done = 0; fd_ >= 0 && error_ == 0 && done < bytes.size();) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) error_ = n < 0 ? errno : EIO;
      else done += static_cast<size_t>(n);
    }
    return error_ == 0;
  }
  bool Finish() {
    if (error_ != 0) return false;
    if (fsync(fd_) != 0) error_ = errno;
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ == 0 && rename(temp_.c_str(), path_.c_str()) != 0) error_ = errno;
    done_ = error_ == 0;
    return done_;
  }
  std::string Error() const { return std::strerror(error_); }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  bool created_ = false;
  bool done_ = false;
};

// Characters of text gathered before they go to the file.
constexpr size_t kExportPiece = 32 * 1024;

}  // namespace

int Export(const Command& c) {
  std::string keyText = WideToUtf8(c.key.full);
  OpenedKey key;
  LONG rc = key.Open(c.key, KEY_READ);
  if (rc == ERROR_FILE_NOT_FOUND) return Fail("Key " + keyText + " was not found");
  if (rc != ERROR_SUCCESS) return Fail("Cannot open " + keyText + ": " + Describe(rc));

  if (!c.overwriteFile && access(c.file.c_str(), F_OK) == 0) {
    switch (Confirm("File " + c.file + " already exists. Overwrite")) {
      case Answer::kYes: break;
      case Answer::kNo: Print("The operation was cancelled by the user.\n"); return kExitFailed;
      case Answer::kNoTerminal:
        return Fail("File " + c.file + " already exists; there is no terminal to ask for confirmation on, "
                    "so pass /y to overwrite it without asking");
    }
  }
  FileBeside out(c.file);
  std::string bytes = "\xFF\xFE";
  regfile::RegTextWriter writer([&](std::u16string_view text) {
    regfile::AppendUtf16Bytes(text, &bytes);
    bool written = out.Write(bytes);
    bytes.clear();
    return written;
  }, kExportPiece);
  std::u16string path = StoredPath(c.key);
  std::u16string where;
  bool written = true;
  rc = WalkTree(key.get(), path, [&](const std::u16string& at, const std::vector<regfile::DumpValue>& values) {
    written = writer.Key(at, values);
    return written ? LONG{ERROR_SUCCESS} : LONG{ERROR_WRITE_FAULT};
  }, &where);
  if (!written) return Fail("Cannot write " + c.file + ": " + out.Error());
  if (rc != ERROR_SUCCESS) return Fail("Cannot read " + WideToUtf8(where) + ": " + Describe(rc));
  if (!writer.Finish() || !out.Finish()) return Fail("Cannot write " + c.file + ": " + out.Error());
  Print("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace regtool
