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

#include <algorithm>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/registry/key_names.h"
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

// The keys along the path of the last key line, each open. Files list a key
// after its parent or beside its siblings, so the next key line usually
// shares all but its last name with the one before: it is created below the
// deepest key they share, and a deep file costs per key what a flat one does.
class KeyPath {
 public:
  ~KeyPath() { Clear(); }
  // Creates (or opens) the key and every key on its way; *key is its handle,
  // owned by this path.
  LONG Create(const KeyName& name, HKEY* key);
  void Clear() { CloseFrom(0); }

 private:
  void CloseFrom(size_t depth) {
    for (size_t i = depth; i < handles_.size(); ++i) RegCloseKey(handles_[i]);
    handles_.resize(std::min(depth, handles_.size()));
    names_.resize(handles_.size());
  }

  HKEY root_ = nullptr;
  std::vector<std::u16string> names_;
  std::vector<HKEY> handles_;  // handles_[i]: the key of names_[0..i]
};

LONG KeyPath::Create(const KeyName& name, HKEY* key) {
  std::vector<std::u16string> names;
  winreg_detail::SplitKeyPath(name.sub.c_str(), &names);
  size_t shared = 0;
  if (name.root == root_)
    while (shared < names.size() && shared < names_.size() && winreg_detail::NamesEqual(names[shared], names_[shared]))
      ++shared;
  else
    root_ = name.root;
  CloseFrom(shared);
  for (size_t i = shared; i < names.size(); ++i) {
    HKEY parent = i == 0 ? root_ : handles_[i - 1];
    HKEY created = nullptr;
    LONG rc = RegCreateKeyEx(parent, names[i].c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    handles_.push_back(created);
    names_.push_back(std::move(names[i]));
  }
  *key = handles_.empty() ? root_ : handles_.back();
  return ERROR_SUCCESS;
}

// Applies entries in file order inside the caller's batch, each checked first
// for what the registry would refuse.
class Applier {
 public:
  bool Apply(const regfile::Entry& e, std::string* error);
  void Done() { path_.Clear(); }

 private:
  bool Check(const regfile::Entry& e, std::string* error);
  // What an entry was to do, for the message when it could not.
  std::string Failed(const regfile::Entry& e) const;

  KeyPath path_;
  HKEY current_ = nullptr;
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
  LONG rc = ERROR_SUCCESS;
  switch (e.kind) {
    case regfile::Entry::kKey:
      rc = path_.Create(key_, &current_);
      break;
    case regfile::Entry::kDeleteKey:
      // The deleted tree may hold keys of the path.
      path_.Clear();
      current_ = nullptr;
      rc = RegDeleteKey(key_.root, key_.sub.c_str());
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
      break;
    case regfile::Entry::kValue:
      rc = RegSetValueEx(current_, e.name.c_str(), 0, e.type, e.data.data(), static_cast<DWORD>(e.data.size()));
      break;
    case regfile::Entry::kDeleteValue:
      rc = RegDeleteValue(current_, e.name.c_str());
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
      break;
  }
  if (rc == ERROR_SUCCESS) return true;
  *error = Failed(e) + ": " + Describe(rc) + "; nothing was imported";
  return false;
}

std::string Applier::Failed(const regfile::Entry& e) const {
  switch (e.kind) {
    case regfile::Entry::kKey:
      return "cannot create " + WideToUtf8(key_.full);
    case regfile::Entry::kDeleteKey:
      return "cannot delete " + WideToUtf8(key_.full);
    case regfile::Entry::kValue:
      return "cannot write value \"" + WideToUtf8(e.name) + "\" in " + WideToUtf8(key_.full);
    case regfile::Entry::kDeleteValue:
      break;
  }
  return "cannot delete value \"" + WideToUtf8(e.name) + "\" in " + WideToUtf8(key_.full);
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
