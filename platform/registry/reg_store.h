// The registry's persistent store: one SQLite database, "registry.db", in the
// device state directory, shared by every process of the device.
//
// Keys are rows with a parent; values hang off their key. Each operation is one
// transaction (or one savepoint of a batch that a tool applies whole), so concurrent processes never see half a change, and writes take
// the write lock up front so two writers queue instead of failing. The database
// runs in write-ahead-log mode with ordinary commits not synced: a killed
// process loses nothing committed, and Flush syncs the log once, which makes
// every earlier commit of every process durable.
//
// A file that is not ours (wrong header or application id) or fails its
// integrity check is reported and never written, replaced or repaired. When the
// directory or the file is not writable the store opens read-only: reads work,
// writes give ERROR_ACCESS_DENIED.
//
// Not thread-safe by itself: callers hold Mutex() around every use.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/winerror.h"
#include "platform/base/wintypes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace winreg_detail {

using KeyId = int64_t;

// Row ids of the predefined roots, fixed when a store is created.
constexpr KeyId kClassesRootId = 1;
constexpr KeyId kCurrentUserId = 2;
constexpr KeyId kLocalMachineId = 3;
constexpr KeyId kUsersId = 4;

struct StoredValue {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct StoredKey {
  KeyId id = 0;
  std::u16string name;
  std::u16string className;
  int64_t written = 0;  // 100-ns units since 1601, device time
};

struct KeySummary {
  std::u16string className;
  DWORD subKeys = 0;
  DWORD maxSubKeyLength = 0;  // characters, without terminator
  DWORD maxClassLength = 0;
  DWORD values = 0;
  DWORD maxValueNameLength = 0;
  DWORD maxValueLength = 0;  // bytes
  int64_t written = 0;
};

class RegStore {
 public:
  // The store of this process; lives until exit.
  static RegStore& Get();
  std::recursive_mutex& Mutex() { return mutex_; }

  // Opens the database of the current state directory, or re-opens it when
  // $DEVICE_STATE_DIR changed. ERROR_SUCCESS or why the registry is unusable.
  LONG Ready();
  // Bumped whenever the store switches to another directory: key handles of an
  // older generation are stale.
  uint64_t Generation() const { return generation_; }
  bool ReadOnly() const { return readOnly_; }
  // Closes the database as the end of the process would; handles go stale.
  void Reset();
  // The database path and, after a failure of the store itself, what went wrong.
  const std::string& Path() const { return path_; }
  const std::string& Problem() const { return problem_; }

  // ERROR_ACCESS_DENIED, with the reason kept for Problem().
  LONG RefuseWrite();
  // Before a change: ERROR_SUCCESS when the store takes writes. A store opened
  // read-only is opened again first when its file and directory have become
  // writable since, so fixing the rights needs no restart.
  LONG CheckWritable();

  LONG CheckKey(KeyId id);
  LONG Lookup(KeyId parent, const std::vector<std::u16string>& names, KeyId* id);
  // Creates the missing keys of the path; `created` says whether the last one is new.
  LONG Create(KeyId parent, const std::vector<std::u16string>& names, std::u16string_view className,
              KeyId* id, bool* created);
  LONG GetValue(KeyId key, std::u16string_view name, StoredValue* value);
  LONG SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
  LONG DeleteValue(KeyId key, std::u16string_view name);
  // The key at the path below `parent` and everything below it.
  LONG DeleteKey(KeyId parent, const std::vector<std::u16string>& names);
  // Subkeys in case-insensitive name order; values in the order they were first set.
  LONG SubKeyAt(KeyId key, DWORD index, StoredKey* sub);
  LONG ValueAt(KeyId key, DWORD index, StoredValue* value);
  LONG Summary(KeyId key, KeySummary* summary);
  // Makes every commit so far durable. Inside a batch it ends the batch: the
  // batch is committed and synced as one step, or rolled back whole.
  LONG Flush();

  // A batch: one write transaction for every operation until EndBatch, which
  // commits it (`commit`) or rolls all of it back. Not nested. The caller holds
  // Mutex() from BeginBatch to EndBatch, so no other thread joins the batch.
  LONG BeginBatch();
  LONG EndBatch(bool commit);
  bool InBatch() const { return inBatch_; }
  // How the last batch ended (ERROR_SUCCESS when it was committed).
  LONG LastBatchResult() const { return lastBatchResult_; }
  // Keys whose last-write time the running batch has set (made or marked in
  // it). The batch becomes visible at one moment, so marking them again would
  // only cost a page each time. The batch also remembers the paths it looked
  // up: only it changes the tree meanwhile. An operation rolled back forgets
  // the keys it added (ForgetMarksFrom the count it began with) and every
  // path; a deletion forgets all of both.
  size_t MarkCount() const { return markOrder_.size(); }
  void ForgetMarksFrom(size_t count);

  // Test hook: after `writes` more write transactions (or savepoints), each
  // further one fails as if another process held the lock; negative: never.
  void FailWritesAfter(int writes);
  // Test hook: how long a change waits for another process's lock.
  void SetLockWait(int ms);
  bool WriteRefusedForTest();
  LONG RefuseForTest();

 private:
  friend class Statement;
  friend class Transaction;

  RegStore() = default;
  enum class Intent { kRead, kWrite };
  // A missing or empty file is created and set up only for kWrite.
  LONG Open(Intent intent);
  LONG OpenPlaceholder();
  bool FileHasData() const;
  // Before a change: replaces the stand-in for a missing file with the file.
  LONG EnsureFile();
  LONG OpenWritable(bool fresh);
  LONG OpenWritableOnce(bool fresh);
  LONG OpenReadOnly();
  bool LogHasCommits() const;
  LONG OpenEmptyReadOnly();
  LONG Initialise();
  LONG Verify();
  void Close();
  // Maps an SQLite result to a registry code; after damage the next call closes
  // the store and re-checks the file instead of working on it.
  LONG Fail(int rc);
  // Parses and runs SQL text each time: for opening and setting up the store.
  LONG Exec(const char* sql);
  // The statement of `sql` (a string literal: cached by its address), prepared
  // once per connection; null when it cannot be prepared.
  sqlite3_stmt* Prepared(const char* sql);
  // Steps a statement without results through Prepared. Every call of the
  // registry runs its transaction control this way instead of Exec's parse.
  LONG Run(const char* sql);
  // The same, for undoing after a failure: leaves Problem() to the failure.
  void RunQuietly(const char* sql);
  // Follows the path below `parent` as far as it exists: `found` names, the
  // last of them `id` (`parent` itself when none). ERROR_KEY_DELETED when
  // `parent` is gone. A path longer than a few names takes several statements
  // and needs the caller's transaction.
  LONG LookupIn(KeyId parent, const std::vector<std::u16string>& names, KeyId* id, size_t* found);
  // Sets the key's last-write time; `existed` (if given) says whether the key was there.
  LONG Touch(KeyId key, int64_t now, bool* existed = nullptr);
  // Inside a write transaction: the key, everything below it, and its parent's last-write time.
  LONG DeleteTree(KeyId key);
  void ReadTestHook();

  std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
  std::string dir_;  // as $DEVICE_STATE_DIR etc. named it when opened
  bool haveDir_ = false;
  std::string path_;
  std::string problem_;
  bool readOnly_ = false;
  bool damaged_ = false;
  bool fixed_ = false;  // read as an unchanging file (no log to read)
  bool placeholder_ = false;  // an empty registry in memory until the first write makes the file
  uint64_t generation_ = 0;
  bool inBatch_ = false;
  LONG lastBatchResult_ = ERROR_SUCCESS;
  std::vector<KeyId> markOrder_;
  std::unordered_set<KeyId> marked_;
  std::unordered_set<KeyId> made_;  // keys the running batch created
  std::unordered_map<std::string, KeyId> lookedUp_;  // parent and folded names -> key
  void Mark(KeyId key);
  bool IsMarked(KeyId key) const { return marked_.count(key) != 0; }
  // Create for one name inside a batch, in the caller's savepoint.
  LONG CreateOneInBatch(KeyId parent, const std::u16string& name, std::u16string_view className, KeyId* id,
                        bool* created);
  int writesBeforeFailure_ = -1;
};

}  // namespace winreg_detail
