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

LONG Collect(HKEY key, const std::u16string& path, std::vector<regfile::DumpKey>* keys, std::u16string* where) {
  regfile::DumpKey dump;
  dump.path = path;
  std::vector<std::u16string> subs;
  LONG rc = ReadValues(key, &dump.values);
  if (rc == ERROR_SUCCESS) rc = ReadSubKeys(key, &subs);
  if (rc != ERROR_SUCCESS) {
    *where = path;
    return rc;
  }
  keys->push_back(std::move(dump));
  for (const std::u16string& s : subs) {
    OpenedKey sub;
    rc = sub.OpenSub(key, s, KEY_READ);
    if (rc == ERROR_FILE_NOT_FOUND) continue;  // deleted meanwhile
    if (rc == ERROR_SUCCESS) rc = Collect(sub.get(), path + u"\\" + s, keys, where);
    if (rc != ERROR_SUCCESS) {
      if (where->empty()) *where = path + u"\\" + s;
      return rc;
    }
  }
  return ERROR_SUCCESS;
}

// A temporary file beside the target, renamed over it once complete, so a
// failed export never leaves half a file where a good one was.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string* error) {
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == bytes.size() && fsync(fd) == 0;
  int savedErrno = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    *error = std::strerror(savedErrno);
  }
  return ok;
}

// Value names the registry refuses, named before anything changes.
bool CheckValueName(const regfile::Entry& e, std::string* error) {
  if (e.kind != regfile::Entry::kValue && e.kind != regfile::Entry::kDeleteValue) return true;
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

}  // namespace

int Export(const Command& c) {
  std::string keyText = WideToUtf8(c.key.full);
  OpenedKey key;
  LONG rc = key.Open(c.key, KEY_READ);
  if (rc == ERROR_FILE_NOT_FOUND) return Fail("Key " + keyText + " was not found");
  if (rc != ERROR_SUCCESS) return Fail("Cannot open " + keyText + ": " + Describe(rc));
  std::vector<regfile::DumpKey> keys;
  std::u16string where;
  rc = Collect(key.get(), StoredPath(c.key), &keys, &where);
  if (rc != ERROR_SUCCESS) return Fail("Cannot read " + WideToUtf8(where) + ": " + Describe(rc));
  std::string bytes = regfile::EncodeUnicodeFile(regfile::FormatRegText(keys));

  if (!c.overwriteFile && access(c.file.c_str(), F_OK) == 0) {
    switch (Confirm("File " + c.file + " already exists. Overwrite")) {
      case Answer::kYes: break;
      case Answer::kNo: Print("The operation was cancelled by the user.\n"); return kExitOk;
      case Answer::kNoTerminal:
        return Fail("File " + c.file + " already exists; there is no terminal to ask for confirmation on, "
                    "so pass /y to overwrite it without asking");
    }
  }
  std::string error;
  if (!WriteWhole(c.file, bytes, &error)) return Fail("Cannot write " + c.file + ": " + error);
  Print("The operation completed successfully.\n");
  return kExitOk;
}

int Import(const Command& c) {
  std::ifstream in(c.file, std::ios::binary);
  if (!in) return Fail("Cannot read " + c.file + ": " + std::strerror(errno));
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
  bool deleting = false;
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    const regfile::Entry& e = parsed.entries[i];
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
  OpenedKey current;
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    const regfile::Entry& e = parsed.entries[i];
    const KeyName& k = names[i];
    std::string failed;
    LONG rc = ERROR_SUCCESS;
    switch (e.kind) {
      case regfile::Entry::kKey:
        rc = current.Create(k, KEY_ALL_ACCESS);
        failed = "cannot create " + WideToUtf8(k.full);
        break;
      case regfile::Entry::kDeleteKey:
        current.Close();
        rc = RegDeleteKey(k.root, k.sub.c_str());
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
  if (rc != ERROR_SUCCESS) return Fail("Cannot save the imported entries: " + Describe(rc));
  Print("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace regtool
