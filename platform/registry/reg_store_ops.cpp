// Key and value operations of the store, each one transaction.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "platform/base/systime.h"
#include "platform/registry/key_names.h"
#include "platform/registry/sqlite_util.h"
#include "platform/registry/winreg.h"

namespace winreg_detail {

namespace {

int64_t Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return static_cast<int64_t>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}

// A name that a caller's zero-terminated copy would cut short.
bool HasZero(std::u16string_view name) { return name.find(u'\0') != std::u16string_view::npos; }

constexpr size_t kWalkDepth = 4;

// The SQL that follows up to kWalkDepth names below a key in one statement:
// one row while the key exists, holding the id of each name found in turn
// (NULL from the first name missing on).
const char* WalkSql(size_t depth) {
  static const std::array<std::string, kWalkDepth> kSql = [] {
    std::array<std::string, kWalkDepth> all;
    for (size_t d = 1; d <= kWalkDepth; ++d) {
      std::string columns = "SELECT k0.id", joins = " FROM keys k0";
      for (size_t i = 1; i <= d; ++i) {
        std::string k = "k" + std::to_string(i);
        columns += ", " + k + ".id";
        joins += " LEFT JOIN keys " + k + " ON " + k + ".parent = k" + std::to_string(i - 1) + ".id AND " + k +
                 ".fold = ?" + std::to_string(i + 1);
      }
      all[d - 1] = columns + joins + " WHERE k0.id = ?1";
    }
    return all;
  }();
  return kSql[depth - 1].c_str();
}

}  // namespace

LONG RegStore::CheckKey(KeyId id) {
  Statement s(*this, "SELECT 1 FROM keys WHERE id = ?1");
  int rc = s.Bind(1, id).Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(rc);
}

LONG RegStore::LookupIn(KeyId parent, const std::vector<std::u16string>& names, KeyId* id, size_t* found) {
  *id = parent;
  *found = 0;
  if (names.empty()) return CheckKey(parent);
  while (true) {
    size_t depth = std::min(kWalkDepth, names.size() - *found);
    std::string folds[kWalkDepth];  // bound in place: they outlive the statement
    Statement s(*this, WalkSql(depth));
    s.Bind(1, *id);
    for (size_t i = 0; i < depth; ++i) {
      folds[i] = FoldKey(names[*found + i]);
      s.BindBlobInPlace(static_cast<int>(i) + 2, folds[i].data(), folds[i].size());
    }
    int rc = s.Step();
    if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (rc != SQLITE_ROW) return Fail(rc);
    size_t step = 0;
    for (; step < depth && !s.IsNull(static_cast<int>(step) + 1); ++step) *id = s.Int(static_cast<int>(step) + 1);
    *found += step;
    if (step < depth || *found == names.size()) return ERROR_SUCCESS;
  }
}

LONG RegStore::Touch(KeyId key, int64_t now, bool* existed) {
  if (inBatch_ && marked_.count(key) != 0) {
    if (existed != nullptr) *existed = true;
    return ERROR_SUCCESS;
  }
  Statement s(*this, "UPDATE keys SET written = ?2 WHERE id = ?1");
  int rc = s.Bind(1, key).Bind(2, now).Step();
  if (rc != SQLITE_DONE) return Fail(rc);
  bool found = sqlite3_changes(db_) != 0;
  if (existed != nullptr) *existed = found;
  if (found) Mark(key);
  return ERROR_SUCCESS;
}

void RegStore::Mark(KeyId key) {
  if (!inBatch_ || !marked_.insert(key).second) return;
  markOrder_.push_back(key);
}

void RegStore::ForgetMarksFrom(size_t count) {
  lookedUp_.clear();
  made_.clear();
  while (markOrder_.size() > count) {
    marked_.erase(markOrder_.back());
    markOrder_.pop_back();
  }
}

LONG RegStore::Lookup(KeyId parent, const std::vector<std::u16string>& names, KeyId* id) {
  std::string path;
  if (inBatch_) {
    // A save opens the same key for each of its values.
    path = std::to_string(parent);
    for (const std::u16string& name : names) {
      std::string fold = FoldKey(name);
      path += '/' + std::to_string(fold.size()) + ':' + fold;
    }
    auto known = lookedUp_.find(path);
    if (known != lookedUp_.end()) {
      *id = known->second;
      return ERROR_SUCCESS;
    }
  }
  // A shorter path is one statement, which is a transaction by itself.
  std::optional<Transaction> t;
  if (names.size() > kWalkDepth && t.emplace(*this, Transaction::kRead).status() != ERROR_SUCCESS)
    return t->status();
  size_t found = 0;
  LONG rc = LookupIn(parent, names, id, &found);
  if (rc == ERROR_SUCCESS && found < names.size()) rc = ERROR_FILE_NOT_FOUND;
  if (rc == ERROR_SUCCESS && inBatch_) lookedUp_.emplace(std::move(path), *id);
  return rc;
}

LONG RegStore::Create(KeyId parent, const std::vector<std::u16string>& names, std::u16string_view className,
                      KeyId* id, bool* created) {
  *created = false;
  for (const std::u16string& name : names)
    if (HasZero(name)) return ERROR_INVALID_PARAMETER;
  if (LONG rc = EnsureFile(); rc != ERROR_SUCCESS) return rc;
  // Below a key the batch has marked, a new key is one insert.
  bool one = inBatch_ && names.size() == 1 && IsMarked(parent);
  Transaction t(*this, one ? Transaction::kOneWrite : Transaction::kWrite);
  if (t.status() != ERROR_SUCCESS) return t.status();
  if (inBatch_ && names.size() == 1) {
    LONG rc = CreateOneInBatch(parent, names[0], className, id, created);
    return rc == ERROR_SUCCESS ? t.Commit() : rc;
  }
  size_t found = 0;
  LONG rc = LookupIn(parent, names, id, &found);
  if (rc != ERROR_SUCCESS) return rc;
  if (found == names.size()) return t.Commit();
  int64_t now = Now();
  if ((rc = Touch(*id, now)) != ERROR_SUCCESS) return rc;
  for (size_t i = found; i < names.size(); ++i) {
    Statement s(*this, "INSERT INTO keys(parent, name, fold, class, written) VALUES(?1, ?2, ?3, ?4, ?5)");
    s.Bind(1, *id).BindTextInPlace(2, names[i]).BindFold(3, names[i]);
    // Only the key asked for gets the class; keys made on the way have none.
    s.BindTextInPlace(4, i + 1 == names.size() ? className : std::u16string_view()).Bind(5, now);
    int step = s.Step();
    if (step != SQLITE_DONE) return Fail(step);
    *id = sqlite3_last_insert_rowid(db_);
    Mark(*id);
    if (inBatch_) made_.insert(*id);
  }
  rc = t.Commit();
  *created = rc == ERROR_SUCCESS;
  return rc;
}

// A batch creates key after key below keys it has marked already (a file's
// keys in order): trying the insert first makes a new key one statement.
LONG RegStore::CreateOneInBatch(KeyId parent, const std::u16string& name, std::u16string_view className, KeyId* id,
                                bool* created) {
  int64_t now = Now();
  {
    Statement s(*this,
                "INSERT INTO keys(parent, name, fold, class, written) VALUES(?1, ?2, ?3, ?4, ?5)"
                " ON CONFLICT(parent, fold) DO NOTHING");
    s.Bind(1, parent).BindTextInPlace(2, name).BindFold(3, name).BindTextInPlace(4, className).Bind(5, now);
    int step = s.Step();
    if (step != SQLITE_DONE) return Fail(step);
  }
  if (sqlite3_changes(db_) == 0) {
    // It exists: its parent does too.
    Statement s(*this, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    int step = s.Bind(1, parent).BindFold(2, name).Step();
    if (step != SQLITE_ROW) return step == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(step);
    *id = s.Int(0);
    return ERROR_SUCCESS;
  }
  KeyId made = sqlite3_last_insert_rowid(db_);
  // Marking the parent also tells whether it still exists; if not, the
  // caller's savepoint takes the new key back.
  bool existed = false;
  LONG rc = Touch(parent, now, &existed);
  if (rc != ERROR_SUCCESS) return rc;
  if (!existed) return ERROR_KEY_DELETED;
  Mark(made);
  made_.insert(made);
  *id = made;
  *created = true;
  return ERROR_SUCCESS;
}

// One statement, so one transaction of its own: no row when the key is gone,
// a row without a value when the value is missing.
LONG RegStore::GetValue(KeyId key, std::u16string_view name, StoredValue* value) {
  Statement s(*this,
              "SELECT vals.name, vals.type, vals.data FROM keys LEFT JOIN vals ON vals.key = keys.id AND vals.fold = ?2"
              " WHERE keys.id = ?1");
  int step = s.Bind(1, key).BindFold(2, name).Step();
  if (step == SQLITE_DONE) return ERROR_KEY_DELETED;
  if (step != SQLITE_ROW) return Fail(step);
  if (s.IsNull(1)) return ERROR_FILE_NOT_FOUND;
  value->name = s.Text(0);
  value->type = static_cast<DWORD>(s.Int(1));
  value->data = s.Blob(2);
  return ERROR_SUCCESS;
}

LONG RegStore::SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
  if (HasZero(name)) return ERROR_INVALID_PARAMETER;
  if (LONG rc = EnsureFile(); rc != ERROR_SUCCESS) return rc;
  // In a key the batch has marked, the value is changed by one statement
  // (the update finds it, or the insert adds it).
  Transaction t(*this, inBatch_ && IsMarked(key) ? Transaction::kOneWrite : Transaction::kWrite);
  if (t.status() != ERROR_SUCCESS) return t.status();
  // Marking the key written first also tells whether it still exists.
  bool existed = false;
  LONG rc = Touch(key, Now(), &existed);
  if (rc != ERROR_SUCCESS) return rc;
  if (!existed) return ERROR_KEY_DELETED;
  if (made_.count(key) != 0) {
    // A key this batch made (a file's new keys) has no value the batch did
    // not write: one insert, which updates a value written twice.
    Statement s(*this,
                "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    s.Bind(1, key).BindTextInPlace(2, name).BindFold(3, name).Bind(4, type).BindBlobInPlace(5, data, size);
    int step = s.Step();
    if (step != SQLITE_DONE) return Fail(step);
    return t.Commit();
  }
  {
    // A rewritten value keeps its name's case and its place in the enumeration.
    // Updated in place, it also leaves the id counter of AUTOINCREMENT alone,
    // which an insert would write (a page more in the log) even on conflict.
    Statement s(*this, "UPDATE vals SET type = ?3, data = ?4 WHERE key = ?1 AND fold = ?2");
    int step = s.Bind(1, key).BindFold(2, name).Bind(3, type).BindBlobInPlace(4, data, size).Step();
    if (step != SQLITE_DONE) return Fail(step);
    if (sqlite3_changes(db_) != 0) return t.Commit();
  }
  Statement s(*this, "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)");
  s.Bind(1, key).BindTextInPlace(2, name).BindFold(3, name).Bind(4, type).BindBlobInPlace(5, data, size);
  int step = s.Step();
  if (step != SQLITE_DONE) return Fail(step);
  return t.Commit();
}

LONG RegStore::DeleteValue(KeyId key, std::u16string_view name) {
  if (LONG rc = EnsureFile(); rc != ERROR_SUCCESS) return rc;
  Transaction t(*this, Transaction::kWrite);
  if (t.status() != ERROR_SUCCESS) return t.status();
  // The mark is undone with the rest when there is no such value.
  bool existed = false;
  LONG rc = Touch(key, Now(), &existed);
  if (rc != ERROR_SUCCESS) return rc;
  if (!existed) return ERROR_KEY_DELETED;
  Statement s(*this, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
  int step = s.Bind(1, key).BindFold(2, name).Step();
  if (step != SQLITE_DONE) return Fail(step);
  if (sqlite3_changes(db_) == 0) return ERROR_FILE_NOT_FOUND;
  return t.Commit();
}

LONG RegStore::DeleteKey(KeyId parent, const std::vector<std::u16string>& names) {
  // The stand-in for a missing file makes the file only for a key it holds.
  if (placeholder_) {
    KeyId id = 0;
    if (LONG rc = Lookup(parent, names, &id); rc != ERROR_SUCCESS) return rc;
    if (LONG rc = EnsureFile(); rc != ERROR_SUCCESS) return rc;
  }
  Transaction t(*this, Transaction::kWrite);
  if (t.status() != ERROR_SUCCESS) return t.status();
  KeyId key = 0;
  size_t found = 0;
  LONG rc = LookupIn(parent, names, &key, &found);
  if (rc != ERROR_SUCCESS) return rc;
  if (found < names.size()) return ERROR_FILE_NOT_FOUND;
  rc = DeleteTree(key);
  return rc == ERROR_SUCCESS ? t.Commit() : rc;
}

LONG RegStore::DeleteTree(KeyId key) {
  KeyId parent = 0;
  {
    Statement s(*this, "SELECT parent FROM keys WHERE id = ?1");
    int step = s.Bind(1, key).Step();
    if (step == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (step != SQLITE_ROW) return Fail(step);
    parent = s.Int(0);
  }
  static const char* const kDeletes[] = {
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
      " DELETE FROM vals WHERE key IN tree",
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
      " DELETE FROM keys WHERE id IN tree",
  };
  for (const char* sql : kDeletes) {
    Statement s(*this, sql);
    int step = s.Bind(1, key).Step();
    if (step != SQLITE_DONE) return Fail(step);
  }
  // The marks may name keys that are gone now; their ids are not reused, but
  // a later write must still find out that they are gone.
  ForgetMarksFrom(0);
  return Touch(parent, Now());
}

LONG RegStore::SubKeyAt(KeyId key, DWORD index, StoredKey* sub) {
  Transaction t(*this, Transaction::kRead);
  if (t.status() != ERROR_SUCCESS) return t.status();
  LONG rc = CheckKey(key);
  if (rc != ERROR_SUCCESS) return rc;
  Statement s(*this, "SELECT id, name, class, written FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
  int step = s.Bind(1, key).Bind(2, index).Step();
  if (step == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (step != SQLITE_ROW) return Fail(step);
  sub->id = s.Int(0);
  sub->name = s.Text(1);
  sub->className = s.Text(2);
  sub->written = s.Int(3);
  return ERROR_SUCCESS;
}

LONG RegStore::ValueAt(KeyId key, DWORD index, StoredValue* value) {
  Transaction t(*this, Transaction::kRead);
  if (t.status() != ERROR_SUCCESS) return t.status();
  LONG rc = CheckKey(key);
  if (rc != ERROR_SUCCESS) return rc;
  Statement s(*this, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  int step = s.Bind(1, key).Bind(2, index).Step();
  if (step == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (step != SQLITE_ROW) return Fail(step);
  value->name = s.Text(0);
  value->type = static_cast<DWORD>(s.Int(1));
  value->data = s.Blob(2);
  return ERROR_SUCCESS;
}

LONG RegStore::Summary(KeyId key, KeySummary* summary) {
  Transaction t(*this, Transaction::kRead);
  if (t.status() != ERROR_SUCCESS) return t.status();
  {
    Statement s(*this, "SELECT class, written FROM keys WHERE id = ?1");
    int step = s.Bind(1, key).Step();
    if (step == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (step != SQLITE_ROW) return Fail(step);
    summary->className = s.Text(0);
    summary->written = s.Int(1);
  }
  // Lengths in UTF-16 code units: the database stores text as UTF-16.
  {
    Statement s(*this,
                "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) / 2,"
                " coalesce(max(length(CAST(class AS BLOB))), 0) / 2 FROM keys WHERE parent = ?1");
    int step = s.Bind(1, key).Step();
    if (step != SQLITE_ROW) return Fail(step);
    summary->subKeys = static_cast<DWORD>(s.Int(0));
    summary->maxSubKeyLength = static_cast<DWORD>(s.Int(1));
    summary->maxClassLength = static_cast<DWORD>(s.Int(2));
  }
  {
    Statement s(*this,
                "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) / 2,"
                " coalesce(max(length(data)), 0) FROM vals WHERE key = ?1");
    int step = s.Bind(1, key).Step();
    if (step != SQLITE_ROW) return Fail(step);
    summary->values = static_cast<DWORD>(s.Int(0));
    summary->maxValueNameLength = static_cast<DWORD>(s.Int(1));
    summary->maxValueLength = static_cast<DWORD>(s.Int(2));
  }
  return ERROR_SUCCESS;
}

// One sync of the log: it holds every commit of every process since the last
// checkpoint, and a checkpoint syncs the file before the log starts over, so
// this makes all of them durable. Nothing is written for it. The read makes
// sure this connection has the log open.
LONG RegStore::Flush() {
  // A batch commits with a sync of the log: that is the flush of its changes.
  if (inBatch_) return EndBatch(true);
  if (readOnly_ || placeholder_) return ERROR_SUCCESS;
  Transaction t(*this, Transaction::kRead);
  if (t.status() != ERROR_SUCCESS) return t.status();
  LONG rc = CheckKey(kLocalMachineId);
  if (rc != ERROR_SUCCESS) return rc;
  sqlite3_file* log = nullptr;
  int step = sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
  if (step != SQLITE_OK) return Fail(step);
  // Not in write-ahead-log mode: commits were synced as they were made.
  if (log == nullptr || log->pMethods == nullptr) return ERROR_SUCCESS;
  step = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
  if (step == SQLITE_OK) return ERROR_SUCCESS;
  problem_ = path_ + "-wal could not be synced: " + sqlite3_errstr(step);
  return step == SQLITE_FULL ? ERROR_DISK_FULL : ERROR_REGISTRY_IO_FAILED;
}

}  // namespace winreg_detail
