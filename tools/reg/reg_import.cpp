// reg import: a .reg file into the registry, whole or not at all.
//
// The file is read, decoded, parsed and applied piece by piece inside one
// batch, so memory follows the largest value, not the file; a fault found
// part-way (in the file or in the registry) rolls back everything before it.
// The first fault in file order is the one reported, with its line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/registry/reg_batch.h"
#include "platform/registry/regfile/reg_stream.h"
#include "tools/reg/reg_console.h"
#include "tools/reg/reg_keys.h"
#include "tools/reg/reg_verbs.h"

namespace regtool {

namespace {

// Bytes read from the file at a time.
constexpr size_t kImportPiece = 64 * 1024;

// A file read piece by piece, closed when it goes.
class FileReader {
 public:
  explicit FileReader(int fd) : fd_(fd) {}
  ~FileReader() { close(fd_); }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // The next piece into `bytes`; empty at the end. False on a read error.
  bool Read(std::string* bytes) {
    bytes->resize(kImportPiece);
    ssize_t n;
    do n = read(fd_, bytes->data(), bytes->size());
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      error_ = errno;
      bytes->clear();
      return false;
    }
    bytes->resize(static_cast<size_t>(n));
    return true;
  }
  std::string Error() const { return std::strerror(error_); }

 private:
  int fd_;
  int error_ = 0;
};

// Applies entries in file order inside the caller's batch, each checked first
// for what the registry would refuse.
class Applier {
 public:
  bool Apply(const regfile::Entry& e, std::string* error);
  void Done() { current_.Close(); }

 private:
  bool Check(const regfile::Entry& e, std::string* error);

  OpenedKey current_;
  KeyName key_;  // of the last key line
  bool deleting_ = false;
};

bool Applier::Check(const regfile::Entry& e, std::string* error) {
  if (e.kind == regfile::Entry::kKey || e.kind == regfile::Entry::kDeleteKey) {
    if (!ParseKeyName(e.key, &key_, error)) return false;
    deleting_ = e.kind == regfile::Entry::kDeleteKey;
    if (deleting_ && key_.sub.empty()) {
      *error = "the root key " + WideToUtf8(key_.full) + " cannot be deleted";
      return false;
    }
    return true;
  }
  if (deleting_) {
    *error = "a value line under a key that the file deletes";
    return false;
  }
  if (e.name.find(u'\0') != std::u16string::npos) {
    *error = "a value name cannot hold the character U+0000";
    return false;
  }
  if (e.name.size() > kRegMaxValueNameLength) {
    *error = "a value name is longer than " + std::to_string(kRegMaxValueNameLength) + " characters";
    return false;
  }
  return true;
}

bool Applier::Apply(const regfile::Entry& e, std::string* error) {
  if (!Check(e, error)) return false;
  std::string failed;
  LONG rc = ERROR_SUCCESS;
  switch (e.kind) {
    case regfile::Entry::kKey:
      rc = current_.Create(key_, KEY_ALL_ACCESS);
      failed = "cannot create " + WideToUtf8(key_.full);
      break;
    case regfile::Entry::kDeleteKey:
      current_.Close();
      rc = RegDeleteKey(key_.root, key_.sub.c_str());
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
      failed = "cannot delete " + WideToUtf8(key_.full);
      break;
    case regfile::Entry::kValue:
      rc = RegSetValueEx(current_.get(), e.name.c_str(), 0, e.type, e.data.data(), static_cast<DWORD>(e.data.size()));
      failed = "cannot write value \"" + WideToUtf8(e.name) + "\" in " + WideToUtf8(key_.full);
      break;
    case regfile::Entry::kDeleteValue:
      rc = RegDeleteValue(current_.get(), e.name.c_str());
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
      failed = "cannot delete value \"" + WideToUtf8(e.name) + "\" in " + WideToUtf8(key_.full);
      break;
  }
  if (rc == ERROR_SUCCESS) return true;
  *error = failed + ": " + Describe(rc) + "; nothing was imported";
  return false;
}

}  // namespace

int Import(const Command& c) {
  int fd = open(c.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail("Cannot read " + c.file + ": " + std::strerror(errno));
  FileReader in(fd);
  auto at = [&](int line) { return c.file + ", line " + std::to_string(line) + ": "; };

  RegBatch batch;
  if (batch.status() != ERROR_SUCCESS)
    return Fail("Cannot import " + c.file + ": " + Describe(batch.status()) + "; nothing was imported");
  regfile::RegFileDecoder decoder;
  regfile::RegTextParser parser;
  Applier applier;
  std::string bytes;
  std::u16string text;
  for (bool end = false; !end;) {
    if (!in.Read(&bytes)) return Fail("Cannot read " + c.file + ": " + in.Error() + "; nothing was imported");
    end = bytes.empty();
    text.clear();
    bool decoded = end ? decoder.Finish(&text) : decoder.Feed(bytes, &text);
    // The text before a fault of its encoding is parsed first: a fault on an
    // earlier line is the one to report.
    bool parsed = parser.Feed(text) && (!end || !decoded || parser.Finish());
    for (const regfile::Entry& e : parser.entries()) {
      std::string error;
      if (!applier.Apply(e, &error)) return Fail(at(e.line) + error);
    }
    parser.entries().clear();
    if (!parsed) return Fail(at(parser.errorLine()) + parser.error());
    if (!decoded)
      return Fail(decoder.errorLine() > 0 ? at(decoder.errorLine()) + decoder.error()
                                          : "Cannot read " + c.file + ": " + decoder.error());
  }
  applier.Done();
  LONG rc = batch.Commit();
  if (rc != ERROR_SUCCESS) return Fail("Cannot import " + c.file + ": " + Describe(rc) + "; nothing was imported");
  rc = RegFlushKey(HKEY_LOCAL_MACHINE);
  if (rc != ERROR_SUCCESS) return Fail("Cannot save the imported entries: " + Describe(rc));
  Print("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace regtool
