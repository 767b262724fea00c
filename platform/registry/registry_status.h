// What the registry reports beyond its result codes, for tools that must tell
// a user why a call failed.
#pragma once

#include <string>

// Host path of the registry database (after the first registry call).
std::string RegistryDatabasePath();
// After a failing registry call: the trouble with the store itself (damaged or
// foreign file, read-only directory, a lock held too long ...); empty when the
// failure was about the key or value asked for.
std::string RegistryStoreProblem();

namespace platform_test {
// Closes this process's registry database and forgets its open key handles,
// as the end of the process would.
void CloseRegistry();
// How long a change waits for another process to release the store before it
// fails with ERROR_LOCK_VIOLATION (10 s unless set).
void SetRegistryLockWait(int milliseconds);
}  // namespace platform_test
