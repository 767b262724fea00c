// A batch of registry changes that reaches the store whole or not at all, for
// work whose changes belong together (reg import, saving a settings record).
#pragma once

#include <memory>

#include "platform/base/wintypes.h"

// From construction until Commit, every registry change this thread makes is
// part of one transaction; other threads of the process wait for the registry
// meanwhile, and other processes see none of it before Commit. Destroying the
// batch without a successful Commit undoes every change made in it.
// RegFlushKey inside the batch commits it and makes it durable in one step;
// Commit then reports how that went.
class RegBatch {
 public:
  RegBatch();
  ~RegBatch();
  RegBatch(const RegBatch&) = delete;
  RegBatch& operator=(const RegBatch&) = delete;

  // ERROR_SUCCESS when the batch began; otherwise why not (nothing is held then).
  LONG status() const { return m_status; }
  LONG Commit();
  // Undoes every change of the batch now.
  void Abandon();

 private:
  struct Lock;
  std::unique_ptr<Lock> m_lock;
  LONG m_status;
  bool m_open = false;
};

namespace platform_test {
// After `writes` more write transactions of this process's registry, each
// further one fails as if another process held the lock; a negative count
// ends it. A process started with QUINTARA_TEST_REGISTRY_FAIL_AFTER=n in its
// environment begins with the count n.
void FailRegistryWritesAfter(int writes);
}  // namespace platform_test
