// A disk that fails part-way: a layer under the registry's SQLite files whose
// writes and syncs fail from a chosen call on, as a dying disk or a full one
// would. Shared memory (the log's index) is not the disk and never fails.
#pragma once

namespace failing_disk {

// Makes the layer SQLite's default for connections opened from now on. Once
// per process; it lets everything through until FailAfter says otherwise.
void Install();
// After `calls` more writes or syncs succeed, each further one fails with
// `sqliteError` (SQLITE_IOERR or SQLITE_FULL); a negative count heals the disk.
void FailAfter(int calls, int sqliteError);
// Writes and syncs that reached the disk (or failed on it) since Install.
int Calls();
// The process stops itself (SIGSTOP) just before its `call`-th write or sync
// from now on, for a test that kills it there; 0: never.
void StopAt(int call);

}  // namespace failing_disk
