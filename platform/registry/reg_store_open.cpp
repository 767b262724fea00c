// Opening the store: finding or creating the file, telling ours from a foreign
// or damaged one before SQLite may write to it, and the read-only fallbacks.
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/state_dir.h"
#include "platform/registry/key_names.h"
#include "platform/registry/sqlite_util.h"
#include "platform/registry/winreg.h"

namespace winreg_detail {

namespace {

constexpr uint32_t kApplicationId = 0x51524547;  // "QREG"
constexpr int64_t kSchemaVersion = 1;
// Writers hold the lock for milliseconds; a longer wait means a stuck process,
// and the person waiting for a save is told after at most this long.
int g_lockWaitMs = 10000;
// Every use of the connection is under the store's own mutex, so SQLite's
// per-connection locking would only repeat it.
constexpr int kOpenFlags = SQLITE_OPEN_NOMUTEX;

const char* const kSchema[] = {
    "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold BLOB NOT NULL, class TEXT NOT NULL, written INTEGER NOT NULL,"
    " UNIQUE(parent, fold))",
    "CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, fold))",
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL)",
};

const struct {
  KeyId id;
  const char16_t* name;
} kRootRows[] = {
    {kClassesRootId, u"HKEY_CLASSES_ROOT"},
    {kCurrentUserId, u"HKEY_CURRENT_USER"},
    {kLocalMachineId, u"HKEY_LOCAL_MACHINE"},
    {kUsersId, u"HKEY_USERS"},
};

const char kLeaveAlone[] = "; it was left untouched: restore it from a copy, or move it away to start an empty registry";

enum class Header { kEmpty, kOurs, kForeign, kUnreadable };

// Looks at the file with plain reads, so a file that is not ours never gets
// near SQLite (which could roll back or checkpoint into it).
Header ReadHeader(const std::string& path, std::string* problem) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *problem = "cannot read " + path + ": " + std::strerror(errno);
    return Header::kUnreadable;
  }
  unsigned char h[100];
  ssize_t n = pread(fd, h, sizeof h, 0);
  int readErrno = errno;
  close(fd);
  if (n < 0) {
    *problem = "cannot read " + path + ": " + std::strerror(readErrno);
    return Header::kUnreadable;
  }
  if (n == 0) return Header::kEmpty;
  if (n < static_cast<ssize_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) {
    *problem = path + " is not a registry database (damaged or a foreign file)" + kLeaveAlone;
    return Header::kForeign;
  }
  uint32_t appId = (uint32_t{h[68]} << 24) | (uint32_t{h[69]} << 16) | (uint32_t{h[70]} << 8) | h[71];
  if (appId != kApplicationId) {
    *problem = path + " is a database of another program, not a registry database" + kLeaveAlone;
    return Header::kForeign;
  }
  return Header::kOurs;
}

// SQLite URI file names take the path percent-encoded.
std::string FileUri(const std::string& path, const char* query) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?" + query;
}

// The integrity check reports over several lines; messages are one line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  if (text.size() > 160) text = text.substr(0, 157) + "...";
  return text;
}

}  // namespace

RegStore& RegStore::Get() {
  // Never destroyed: other static objects may still use the registry at exit.
  static RegStore* store = [] {
    // Closing at exit folds the log back into the file and removes it, so a
    // directory that later turns read-only holds one self-contained file. A
    // registry call after this simply opens the store again.
    std::atexit([] {
      RegStore& s = Get();
      std::lock_guard<std::recursive_mutex> lock(s.Mutex());
      s.Close();
    });
    return new RegStore;
  }();
  return *store;
}

LONG RegStore::Ready() {
  // A running batch holds the store open and locked: nothing to look at again.
  if (inBatch_ && db_ != nullptr && !damaged_) return ERROR_SUCCESS;
  std::string dir = DeviceStateDirPath();
  if (!haveDir_ || dir != dir_) {
    Close();
    dir_ = dir;
    haveDir_ = true;
    ++generation_;
  }
  // A fixed-file reader must switch to reading the log once a writer made one,
  // and a stand-in for a missing file to the file once another process made it.
  if (damaged_ || (fixed_ && LogHasCommits()) || (placeholder_ && FileHasData())) {
    Close();
    damaged_ = false;
  }
  if (db_ == nullptr) {
    LONG rc = Open(Intent::kRead);
    if (rc != ERROR_SUCCESS) return rc;
  }
  problem_.clear();
  return ERROR_SUCCESS;
}

LONG RegStore::RefuseWrite() {
  problem_ = path_.empty() ? "the registry is read-only"
                           : path_ + " is read-only (the state directory or the file is not writable)";
  return ERROR_ACCESS_DENIED;
}

LONG RegStore::CheckWritable() {
  if (!readOnly_) return ERROR_SUCCESS;
  // Cheap tests first: reopening verifies the whole file.
  if (path_.empty()) return RefuseWrite();
  std::string dir = path_.substr(0, path_.rfind('/'));
  bool fileWritable = access(path_.c_str(), W_OK) == 0 || errno == ENOENT;
  if (!fileWritable || access(dir.c_str(), W_OK) != 0) return RefuseWrite();
  Close();
  LONG rc = Open(Intent::kWrite);
  if (rc == ERROR_SUCCESS && readOnly_) rc = RefuseWrite();
  return rc;
}

LONG RegStore::EnsureFile() {
  if (!placeholder_) return ERROR_SUCCESS;
  Close();
  LONG rc = Open(Intent::kWrite);
  if (rc == ERROR_SUCCESS && readOnly_) rc = RefuseWrite();
  return rc;
}

bool RegStore::FileHasData() const {
  struct stat st;
  return stat(path_.c_str(), &st) == 0 && st.st_size > 0;
}

LONG RegStore::Open(Intent intent) {
  readOnly_ = false;
  std::string error;
  bool dirExists = true;
  std::string dir = intent == Intent::kRead ? ExistingDeviceStateDir(&error, &dirExists) : DeviceStateDir(&error);
  if (dir.empty()) {
    path_ = DeviceStateDirPath() + "/registry.db";
    problem_ = "cannot use the device state directory: " + error;
    return ERROR_CANTOPEN;
  }
  path_ = dir + "/registry.db";
  // Reading creates nothing, not even the directory: an empty registry stands
  // in until the first write.
  if (!dirExists) return OpenPlaceholder();
  bool dirWritable = access(dir.c_str(), W_OK) == 0;
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      problem_ = "cannot read " + path_ + ": " + std::strerror(errno);
      return ERROR_CANTOPEN;
    }
    if (!dirWritable) return OpenEmptyReadOnly();
    // Reading creates nothing: an empty registry stands in until the first write.
    if (intent == Intent::kRead) return OpenPlaceholder();
    // Owner-only from the first byte: the registry holds passwords.
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      if (errno == EACCES || errno == EPERM || errno == EROFS) return OpenEmptyReadOnly();
      problem_ = "cannot create " + path_ + ": " + std::strerror(errno);
      return ERROR_CANTOPEN;
    }
    if (fd >= 0) close(fd);
  }
  Header header = ReadHeader(path_, &problem_);
  if (header == Header::kUnreadable) return ERROR_ACCESS_DENIED;
  if (header == Header::kForeign) return ERROR_BADDB;
  bool writable = dirWritable && access(path_.c_str(), W_OK) == 0;
  if (!writable) return header == Header::kEmpty ? OpenEmptyReadOnly() : OpenReadOnly();
  if (header == Header::kEmpty && intent == Intent::kRead) return OpenPlaceholder();
  // The registry holds passwords: whatever mode the file was given, ours is owner-only.
  if (stat(path_.c_str(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) != 0 &&
      chmod(path_.c_str(), 0600) != 0) {
    problem_ = "cannot make " + path_ + " owner-only: " + std::strerror(errno);
    return ERROR_ACCESS_DENIED;
  }
  return OpenWritable(header == Header::kEmpty);
}

// A fresh file may be set up by several processes at once. Until it is in
// write-ahead-log mode, SQLite reports some lock conflicts at once instead of
// waiting (where waiting could deadlock), so the whole set-up is tried again
// until the busy time-out has passed.
LONG RegStore::OpenWritable(bool fresh) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_lockWaitMs);
  for (int attempt = 0;; ++attempt) {
    LONG result = OpenWritableOnce(fresh);
    if (result != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + attempt % 8));
  }
}

LONG RegStore::OpenWritableOnce(bool fresh) {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    problem_ = "cannot open " + path_ + ": " + sqlite3_errstr(rc);
    Close();
    return ERROR_CANTOPEN;
  }
  sqlite3_busy_timeout(db_, g_lockWaitMs);
  LONG result = fresh ? Initialise() : ERROR_SUCCESS;
  if (result == ERROR_SUCCESS) result = Verify();
  // Write-ahead log: readers and one writer work side by side, a killed writer
  // leaves only an uncommitted tail that the next opener discards, and ordinary
  // commits need no sync (Flush does one).
  if (result == ERROR_SUCCESS) result = Exec("PRAGMA journal_mode=WAL");
  if (result == ERROR_SUCCESS) result = Exec("PRAGMA synchronous=NORMAL");
  if (result != ERROR_SUCCESS) Close();
  return result;
}

// A directory or file we may not write to: reads only. Without a log holding
// commits the file alone is the whole registry, so it is read as a fixed file
// and nothing is created beside it (a shared-memory file made now would keep
// its read-only mode and later hinder writers). With such a log (a writer runs,
// or was killed) the log must be read too, through the shared-memory file.
LONG RegStore::OpenReadOnly() {
  readOnly_ = true;
  bool fixed = !LogHasCommits();
  int rc = sqlite3_open_v2(FileUri(path_, fixed ? "immutable=1" : "mode=ro").c_str(), &db_,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    problem_ = "cannot open " + path_ + ": " + sqlite3_errstr(rc);
    Close();
    return ERROR_CANTOPEN;
  }
  sqlite3_busy_timeout(db_, g_lockWaitMs);
  LONG result = Verify();
  if (result == ERROR_SUCCESS) {
    fixed_ = fixed;
    return result;
  }
  Close();
  if (!fixed && (result == ERROR_CANTOPEN || result == ERROR_ACCESS_DENIED)) {
    problem_ = "cannot read " + path_ + ": its write-ahead log " + path_ +
               "-wal holds changes that cannot be read without write access to the directory";
    return ERROR_CANTREAD;
  }
  return result;
}

bool RegStore::LogHasCommits() const {
  struct stat st;
  return stat((path_ + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// No database yet and only reads so far: an empty registry that the first
// write replaces with the real file (the roots have the same ids in both).
LONG RegStore::OpenPlaceholder() {
  LONG rc = OpenEmptyReadOnly();
  if (rc != ERROR_SUCCESS) return rc;
  readOnly_ = false;
  placeholder_ = true;
  return ERROR_SUCCESS;
}

// No database and no right to create one: an empty registry that refuses writes.
LONG RegStore::OpenEmptyReadOnly() {
  int rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    Close();
    return ERROR_OUTOFMEMORY;
  }
  LONG result = Initialise();
  if (result != ERROR_SUCCESS) {
    Close();
    return result;
  }
  readOnly_ = true;
  return ERROR_SUCCESS;
}

// Builds the schema in a new, empty file. Another process may be doing the same
// at this moment: the write lock orders us, and the loser finds the work done.
LONG RegStore::Initialise() {
  LONG rc = Exec("PRAGMA encoding='UTF-16le'");
  if (rc != ERROR_SUCCESS) return rc;
  Transaction t(*this, Transaction::kWrite);
  if (t.status() != ERROR_SUCCESS) return t.status();
  {
    Statement id(*this, "SELECT count(*) FROM sqlite_master");
    int step = id.Step();
    if (step != SQLITE_ROW) return Fail(step);
    if (id.Int(0) != 0) return ERROR_SUCCESS;  // made meanwhile; Verify judges it
  }
  for (const char* sql : kSchema)
    if ((rc = Exec(sql)) != ERROR_SUCCESS) return rc;
  for (const auto& root : kRootRows) {
    Statement insert(*this, "INSERT INTO keys(id, parent, name, fold, class, written) VALUES(?1, 0, ?2, ?3, '', 0)");
    insert.Bind(1, root.id).BindTextInPlace(2, root.name).BindFold(3, root.name);
    int step = insert.Step();
    if (step != SQLITE_DONE) return Fail(step);
  }
  if ((rc = Exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str())) != ERROR_SUCCESS) return rc;
  if ((rc = Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str())) != ERROR_SUCCESS) return rc;
  return t.Commit();
}

LONG RegStore::Verify() {
  auto single = [this](const char* sql, int64_t* number, std::string* text) -> int {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        if (number != nullptr) *number = sqlite3_column_int64(s, 0);
        if (text != nullptr) {
          const unsigned char* t = sqlite3_column_text(s, 0);
          *text = t != nullptr ? reinterpret_cast<const char*>(t) : "";
        }
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(s);
    return rc;
  };
  int64_t appId = 0, version = 0, tables = 0;
  std::string check;
  int rc = single("PRAGMA application_id", &appId, nullptr);
  if (rc == SQLITE_OK) rc = single("PRAGMA user_version", &version, nullptr);
  if (rc == SQLITE_OK) rc = single("PRAGMA quick_check", nullptr, &check);
  if (rc == SQLITE_OK)
    rc = single("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('keys','vals','meta')",
                &tables, nullptr);
  if (rc != SQLITE_OK) return Fail(rc);
  std::string wrong;
  if (appId != kApplicationId) wrong = " is a database of another program, not a registry database";
  else if (version > kSchemaVersion) wrong = " was written by a newer version of the registry";
  else if (check != "ok") wrong = " is damaged (" + OneLine(check) + ")";
  else if (tables != 3) wrong = " is damaged (tables are missing)";
  if (wrong.empty()) return ERROR_SUCCESS;
  problem_ = path_ + wrong + kLeaveAlone;
  Close();
  return ERROR_BADDB;
}

void RegStore::SetLockWait(int ms) {
  g_lockWaitMs = ms;
  if (db_ != nullptr) sqlite3_busy_timeout(db_, ms);
}

void RegStore::Reset() {
  Close();
  haveDir_ = false;
  damaged_ = false;
}

void RegStore::Close() {
  for (auto& entry : statements_) sqlite3_finalize(entry.second);
  statements_.clear();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  fixed_ = false;
  placeholder_ = false;
}

LONG RegStore::Fail(int rc) {
  std::string detail = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      problem_ = path_ + " is damaged (" + detail + ")" + kLeaveAlone;
      // Statements of the running operation are still alive; close on the next call.
      damaged_ = true;
      return ERROR_BADDB;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      problem_ = path_ + " cannot be written: " + detail;
      return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      problem_ = path_ + " stayed locked by another process: " + detail;
      return ERROR_LOCK_VIOLATION;
    case SQLITE_FULL:
      problem_ = path_ + ": " + detail;
      return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
      problem_ = "out of memory";
      return ERROR_OUTOFMEMORY;
    case SQLITE_CANTOPEN:
      problem_ = "cannot open " + path_ + ": " + detail;
      return ERROR_CANTOPEN;
    default:
      problem_ = path_ + ": " + detail;
      return ERROR_REGISTRY_IO_FAILED;
  }
}

}  // namespace winreg_detail
