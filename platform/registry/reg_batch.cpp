// Batches of the registry store, and the test hook that makes its writes fail.
#include "platform/registry/reg_batch.h"

#include <cstdlib>
#include <mutex>

#include "platform/registry/sqlite_util.h"
#include "platform/registry/winreg.h"

namespace winreg_detail {

LONG RegStore::BeginBatch() {
  if (inBatch_) return ERROR_INVALID_PARAMETER;
  LONG rc = Ready();
  if (rc == ERROR_SUCCESS) rc = EnsureFile();
  if (rc == ERROR_SUCCESS) rc = CheckWritable();
  if (rc != ERROR_SUCCESS) return rc;
  if (WriteRefusedForTest()) return RefuseForTest();
  // A batch's commit syncs the log before it becomes visible (the level can
  // only change outside a transaction), so a failing disk leaves the batch
  // rolled back instead of committed but not durable.
  rc = Run("PRAGMA synchronous=FULL");
  if (rc == ERROR_SUCCESS) rc = Run("BEGIN IMMEDIATE");
  if (rc == ERROR_SUCCESS) inBatch_ = true;
  else if (db_ != nullptr) RunQuietly("PRAGMA synchronous=NORMAL");
  return rc;
}

LONG RegStore::EndBatch(bool commit) {
  if (!inBatch_) return ERROR_INVALID_PARAMETER;
  inBatch_ = false;
  ForgetMarksFrom(0);
  // The store may have closed itself after damage: the transaction is gone then.
  if (db_ == nullptr || sqlite3_get_autocommit(db_) != 0) {
    lastBatchResult_ = commit ? ERROR_REGISTRY_IO_FAILED : ERROR_CANCELLED;
    return commit ? ERROR_REGISTRY_IO_FAILED : ERROR_SUCCESS;
  }
  LONG rc = commit ? Run("COMMIT") : ERROR_SUCCESS;
  if (!commit || rc != ERROR_SUCCESS) RunQuietly("ROLLBACK");
  RunQuietly("PRAGMA synchronous=NORMAL");
  lastBatchResult_ = commit ? rc : ERROR_CANCELLED;
  return rc;
}

void RegStore::FailWritesAfter(int writes) {
  ReadTestHook();
  writesBeforeFailure_ = writes;
}

void RegStore::ReadTestHook() {
  static std::once_flag fromEnvironment;
  std::call_once(fromEnvironment, [this] {
    if (const char* count = std::getenv("QUINTARA_TEST_REGISTRY_FAIL_AFTER"); count != nullptr && *count != 0)
      writesBeforeFailure_ = std::atoi(count);
  });
}

bool RegStore::WriteRefusedForTest() {
  ReadTestHook();
  if (writesBeforeFailure_ < 0) return false;
  if (writesBeforeFailure_ == 0) return true;
  --writesBeforeFailure_;
  return false;
}

LONG RegStore::RefuseForTest() {
  problem_ = path_ + " stayed locked by another process: database is locked";
  return ERROR_LOCK_VIOLATION;
}

}  // namespace winreg_detail

using winreg_detail::RegStore;

struct RegBatch::Lock {
  std::unique_lock<std::recursive_mutex> held{RegStore::Get().Mutex()};
};

RegBatch::RegBatch() : m_lock(std::make_unique<Lock>()) {
  m_status = RegStore::Get().BeginBatch();
  m_open = m_status == ERROR_SUCCESS;
  if (!m_open) m_lock.reset();
}

RegBatch::~RegBatch() { Abandon(); }

LONG RegBatch::Commit() {
  if (!m_open) return ERROR_INVALID_PARAMETER;
  m_open = false;
  RegStore& store = RegStore::Get();
  // A flush of the registry in the batch has ended it already.
  LONG rc = store.InBatch() ? store.EndBatch(true) : store.LastBatchResult();
  m_lock.reset();
  return rc;
}

void RegBatch::Abandon() {
  if (!m_open) return;
  m_open = false;
  RegStore& store = RegStore::Get();
  if (store.InBatch()) store.EndBatch(false);
  m_lock.reset();
}

void platform_test::FailRegistryWritesAfter(int writes) {
  RegStore& store = RegStore::Get();
  std::lock_guard<std::recursive_mutex> lock(store.Mutex());
  store.FailWritesAfter(writes);
}
