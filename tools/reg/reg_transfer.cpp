// reg export and reg import: a key tree to and from a .reg file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/base/codepage.h"
#include "platform/registry/reg_batch.h"
#include "tools/reg/reg_console.h"
#include "tools/reg/reg_keys.h"
#include "tools/reg/reg_verbs.h"

namespace regtool {

namespace {

// A new file beside the target, renamed over it once complete, so a failed
// export never leaves half a file where a good one was. Written in pieces,
// so an export holds one key's text at a time, not the whole tree's.
class FileBeside {
 public:
  // mkstemp replaces the six X characters inside temp_, so temp_ then holds the real name. The
  // file lies in the target's own folder because rename cannot move a file to another file system.
  // A failure is kept in error_ and comes out at the first Write.
  explicit FileBeside(const std::string& path) : path_(path), temp_(path + ".XXXXXX") {
    fd_ = mkstemp(temp_.data());
    // Kept apart from fd_, which Finish sets to -1 while the file may still have to be removed.
    created_ = fd_ >= 0;
    if (!created_) error_ = errno;
  }
  ~FileBeside() {
    if (fd_ >= 0) close(fd_);
    // Runs when an export returns early or fails in Finish: the new file goes and the target keeps
    // its old content.
    if (created_ && !done_) unlink(temp_.c_str());
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  bool Write(const std::string& bytes) {
    // write may take fewer bytes than offered: if 40 of 100 are taken, the next round offers the
    // other 60. The first error sticks, so later calls of Write and Finish return false too.
    for (size_t done = 0; fd_ >= 0 && error_ == 0 && done < bytes.size();) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 sets no errno; it is turned into EIO, or the loop could go round without
      // end.
      if (n <= 0) error_ = n < 0 ? errno : EIO;
      else done += static_cast<size_t>(n);
    }
    return error_ == 0;
  }
  bool Finish() {
    if (error_ != 0) return false;
    // The data is synced before the rename, so that after a crash the target's name does not lead
    // to content that never reached the disk.
    if (fsync(fd_) != 0) error_ = errno;
    // Closed even when the sync failed, and an error from the sync is not overwritten by one from
    // close.
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    // Keeps the destructor from closing the same number again, which may by then belong to another
    // file.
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

// Bytes gathered before they go to the file.
constexpr size_t kExportChunk = 64 * 1024;

// Value names the registry refuses, named before anything changes.
bool CheckValueName(const regfile::Entry& e, std::string* error) {
  // Key lines carry no value name and pass.
  if (e.kind != regfile::Entry::kValue && e.kind != regfile::Entry::kDeleteValue) return true;
  // Names go to the registry through c_str(), where U+0000 ends the string: a name of a, U+0000, b
  // would be taken as just a.
  if (e.name.find(u'\0') != std::u16string::npos) {
    *error = "a value name cannot hold the character U+0000";
    return false;
  }
  // Counted in UTF-16 units, so a character outside the basic plane counts as two.
  if (e.name.size() > kRegMaxValueNameLength) {
    *error = "a value name is longer than " + std::to_string(kRegMaxValueNameLength) + " characters";
    return false;
  }
  return true;
}

}  // namespace

int Export(const Command& c) {
  std::string keyText = WideToUtf8(c.key.full);
  OpenedKey key;
  LONG rc = key.Open(c.key, KEY_READ);
  if (rc == ERROR_FILE_NOT_FOUND) return Fail("Key " + keyText + " was not found");
  if (rc != ERROR_SUCCESS) return Fail("Cannot open " + keyText + ": " + Describe(rc));

  // The question comes before the new file is made, so a No leaves nothing behind in the folder.
  if (!c.overwriteFile && access(c.file.c_str(), F_OK) == 0) {
    switch (Confirm("File " + c.file + " already exists. Overwrite")) {
      case Answer::kYes: break;
      case Answer::kNo: Print("The operation was cancelled by the user.\n"); return kExitFailed;
      // With nobody to ask, the export refuses rather than overwrites.
      case Answer::kNoTerminal:
        return Fail("File " + c.file + " already exists; there is no terminal to ask for confirmation on, "
                    "so pass /y to overwrite it without asking");
    }
  }
  FileBeside out(c.file);
  // FF FE is the byte-order mark of little-endian UTF-16. It goes in as raw bytes, ahead of the
  // header text.
  std::string bytes = "\xFF\xFE";
  regfile::AppendUtf16Bytes(regfile::kRegTextHeader, &bytes);
  std::u16string text;
  bool written = true;
  std::u16string path = StoredPath(c.key);
  std::u16string where;
  rc = WalkTree(key.get(), path, [&](const std::u16string& at, const std::vector<regfile::DumpValue>& values) {
    text.clear();
    regfile::AppendRegKey(at, values, &text);
    regfile::AppendUtf16Bytes(text, &bytes);
    // The chunk size is a threshold, not a limit: 60 KB gathered plus a key of 10 KB goes out as
    // one write of 70 KB.
    if (bytes.size() >= kExportChunk) {
      written = out.Write(bytes);
      bytes.clear();
    }
    // An error code from the visitor is what stops WalkTree; without it the walk would go on
    // through the rest of the tree after a failed write.
    return written ? LONG{ERROR_SUCCESS} : LONG{ERROR_WRITE_FAULT};
  }, &where);
  // Tested before rc, because a failed write also makes WalkTree return an error, which would then
  // be reported as a key that cannot be read.
  if (!written) return Fail("Cannot write " + c.file + ": " + out.Error());
  if (rc != ERROR_SUCCESS) return Fail("Cannot read " + WideToUtf8(where) + ": " + Describe(rc));
  regfile::AppendUtf16Bytes(regfile::kRegTextEnd, &bytes);
  // Sends what is left below the chunk size together with the closing text. The target is replaced
  // only in Finish, which runs only if this write succeeded.
  if (!out.Write(bytes) || !out.Finish()) return Fail("Cannot write " + c.file + ": " + out.Error());
  Print("The operation completed successfully.\n");
  return kExitOk;
}

int Import(const Command& c) {
  std::ifstream in(c.file, std::ios::binary);
  if (!in) return Fail("Cannot read " + c.file + ": " + std::strerror(errno));
  // The extra parentheses around the first iterator are needed: without them C++ would read the
  // line as the declaration of a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail("Cannot read " + c.file + ": " + std::strerror(errno));
  std::u16string text;
  std::string error;
  auto at = [&](int line) { return c.file + ", line " + std::to_string(line) + ": "; };
  int errorLine = 0;
  if (!regfile::DecodeRegFile(bytes, &text, &error, &errorLine))
    return Fail(errorLine > 0 ? at(errorLine) + error : "Cannot read " + c.file + ": " + error);
  regfile::ParseResult parsed = regfile::ParseRegText(text);
  if (!parsed.ok()) return Fail(at(parsed.errorLine) + parsed.error);

  // Everything is checked before the first change, so a bad file changes nothing.
  std::vector<KeyName> names(parsed.entries.size());
  // Carries the state of the last key line on to the value lines after it. After [-HKLM\A] a line
  // "x"="1" is refused, while a following [HKLM\A] allows values again.
  bool deleting = false;
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    const regfile::Entry& e = parsed.entries[i];
    // names[i] belongs to entries[i]; the second loop relies on this and does not parse the names
    // again.
    if (!ParseKeyName(e.key, &names[i], &error)) return Fail(at(e.line) + error);
    if (e.kind == regfile::Entry::kKey || e.kind == regfile::Entry::kDeleteKey)
      deleting = e.kind == regfile::Entry::kDeleteKey;
    if (e.kind == regfile::Entry::kDeleteKey && names[i].sub.empty())
      return Fail(at(e.line) + "the root key " + WideToUtf8(names[i].full) + " cannot be deleted");
    if (deleting && (e.kind == regfile::Entry::kValue || e.kind == regfile::Entry::kDeleteValue))
      return Fail(at(e.line) + "a value line under a key that the file deletes");
    if (!CheckValueName(e, &error)) return Fail(at(e.line) + error);
  }

  // One transaction for the whole file: a failure part-way leaves nothing of it.
  RegBatch batch;
  if (batch.status() != ERROR_SUCCESS)
    return Fail("Cannot import " + c.file + ": " + Describe(batch.status()) + "; nothing was imported");
  // Declared after the batch and so destroyed before it: on an early return the key is closed
  // first.
  OpenedKey current;
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    const regfile::Entry& e = parsed.entries[i];
    const KeyName& k = names[i];
    std::string failed;
    LONG rc = ERROR_SUCCESS;
    switch (e.kind) {
      case regfile::Entry::kKey:
        // Create closes the key of the previous key line, so value lines go to the latest one.
        rc = current.Create(k, KEY_ALL_ACCESS);
        failed = "cannot create " + WideToUtf8(k.full);
        break;
      case regfile::Entry::kDeleteKey:
        // The open key may lie in the tree about to be deleted. No value line can meet the empty
        // handle, as the check above refuses values until the next key line.
        current.Close();
        rc = RegDeleteKey(k.root, k.sub.c_str());
        // A key that is already absent is what the file asks for, so importing the same file twice
        // works. Values to be deleted are treated alike.
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
        failed = "cannot delete " + WideToUtf8(k.full);
        break;
      case regfile::Entry::kValue:
        rc = RegSetValueEx(current.get(), e.name.c_str(), 0, e.type, e.data.data(), static_cast<DWORD>(e.data.size()));
        failed = "cannot write value \"" + WideToUtf8(e.name) + "\" in " + WideToUtf8(k.full);
        break;
      case regfile::Entry::kDeleteValue:
        rc = RegDeleteValue(current.get(), e.name.c_str());
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
        failed = "cannot delete value \"" + WideToUtf8(e.name) + "\" in " + WideToUtf8(k.full);
        break;
    }
    if (rc != ERROR_SUCCESS) return Fail(at(e.line) + failed + ": " + Describe(rc) + "; nothing was imported");
  }
  current.Close();
  LONG rc = batch.Commit();
  if (rc != ERROR_SUCCESS) return Fail("Cannot import " + c.file + ": " + Describe(rc) + "; nothing was imported");
  rc = RegFlushKey(HKEY_LOCAL_MACHINE);
  // The commit has gone through by now, so this message speaks of saving and does not say that
  // nothing was imported.
  if (rc != ERROR_SUCCESS) return Fail("Cannot save the imported entries: " + Describe(rc));
  Print("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace regtool
