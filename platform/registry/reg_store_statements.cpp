// The store's statements: SQL parsed each time for setting up, and the cache of
// statements prepared once per connection that every registry call runs on.
#include "platform/registry/sqlite_util.h"
#include "platform/registry/winreg.h"

namespace winreg_detail {

LONG RegStore::Exec(const char* sql) {
  if (db_ == nullptr) return ERROR_REGISTRY_IO_FAILED;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? ERROR_SUCCESS : Fail(rc);
}

sqlite3_stmt* RegStore::Prepared(const char* sql) {
  for (auto& entry : statements_)
    if (entry.first == sql) return entry.second;
  sqlite3_stmt* s = nullptr;
  if (db_ == nullptr || sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
    return nullptr;
  statements_.emplace_back(sql, s);
  return s;
}

LONG RegStore::Run(const char* sql) {
  if (db_ == nullptr) return ERROR_REGISTRY_IO_FAILED;
  Statement s(*this, sql);
  if (!s.ok()) return Fail(sqlite3_errcode(db_));
  int rc = s.Step();
  return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc);
}

void RegStore::RunQuietly(const char* sql) {
  if (db_ == nullptr) return;
  Statement s(*this, sql);
  s.Step();
}

}  // namespace winreg_detail
