// Small RAII helpers over the store's SQLite connection. Every key and value
// name reaches SQLite as a bound parameter, never as SQL text.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/key_names.h"
#include "platform/registry/reg_store.h"

namespace winreg_detail {

// One use of a cached prepared statement; reset and unbound when it goes.
// The *InPlace bindings do not copy: what they bind must stay unchanged until
// the Statement goes (a caller's name or data for the length of one call).
class Statement {
 public:
  Statement(RegStore& store, const char* sql) : s_(store.Prepared(sql)) {}
  ~Statement() {
    if (s_ != nullptr) {
      sqlite3_reset(s_);
      sqlite3_clear_bindings(s_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return s_ != nullptr; }
  Statement& Bind(int i, int64_t v) {
    if (s_ != nullptr) sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Statement& BindTextInPlace(int i, std::u16string_view text) {
    if (s_ != nullptr)
      sqlite3_bind_text16(s_, i, text.empty() ? u"" : text.data(), static_cast<int>(text.size() * 2),
                        SQLITE_STATIC);
    return *this;
  }
  // The comparison key of a name (FoldKey), kept by the Statement itself; one per statement.
  Statement& BindFold(int i, std::u16string_view name) {
    fold_ = FoldKey(name);
    return BindBlobInPlace(i, fold_.data(), fold_.size());
  }
  // An empty blob must still be a blob, not NULL.
  Statement& BindBlobInPlace(int i, const void* data, size_t size) {
    if (s_ != nullptr) sqlite3_bind_blob(s_, i, size == 0 ? "" : data, static_cast<int>(size), SQLITE_STATIC);
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return s_ != nullptr ? sqlite3_step(s_) : SQLITE_ERROR; }

  int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
  std::u16string Text(int col) const {
    const void* p = sqlite3_column_text16(s_, col);
    int bytes = sqlite3_column_bytes16(s_, col);
    return p == nullptr ? std::u16string() : std::u16string(static_cast<const char16_t*>(p), bytes / 2);
  }
  std::vector<BYTE> Blob(int col) const {
    const BYTE* p = static_cast<const BYTE*>(sqlite3_column_blob(s_, col));
    int bytes = sqlite3_column_bytes(s_, col);
    return p == nullptr ? std::vector<BYTE>() : std::vector<BYTE>(p, p + bytes);
  }

 private:
  sqlite3_stmt* s_;
  std::string fold_;
};

// BEGIN (IMMEDIATE for writers, so a writer never has to upgrade a read lock
// and fail); rolled back unless committed. Inside a batch (RegStore::BeginBatch)
// it is a savepoint of the batch's transaction instead: a failed operation
// undoes only itself, and nothing is durable before the batch commits. An
// operation that changes the store with one statement (kOneWrite) needs no
// savepoint in a batch: a statement that fails undoes itself. All of it runs
// as statements prepared once per connection.
class Transaction {
 public:
  enum Kind { kRead, kWrite, kOneWrite };
  Transaction(RegStore& store, Kind kind)
      : store_(store), nested_(store.InBatch()), marks_(store.MarkCount()) {
    if (kind != kRead && store.WriteRefusedForTest()) {
      rc_ = store.RefuseForTest();
    } else if (nested_ && kind == kOneWrite) {
      rc_ = 0;
      plain_ = true;
    } else {
      rc_ = store.Run(nested_ ? "SAVEPOINT op" : kind == kRead ? "BEGIN" : "BEGIN IMMEDIATE");
    }
    open_ = rc_ == 0;
  }
  ~Transaction() {
    if (!open_) return;
    if (plain_) {
      store_.ForgetMarksFrom(marks_);
    } else if (nested_) {
      store_.RunQuietly("ROLLBACK TO op");
      store_.RunQuietly("RELEASE op");
      store_.ForgetMarksFrom(marks_);
    } else {
      store_.RunQuietly("ROLLBACK");
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  LONG status() const { return rc_; }
  LONG Commit() {
    LONG rc = plain_ ? 0 : store_.Run(nested_ ? "RELEASE op" : "COMMIT");
    if (rc == 0) open_ = false;
    return rc;
  }

 private:
  RegStore& store_;
  bool nested_;
  bool plain_ = false;
  size_t marks_;
  LONG rc_;
  bool open_;
};

}  // namespace winreg_detail
