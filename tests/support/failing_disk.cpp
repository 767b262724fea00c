/*
 * A SQLite VFS wrapped around the default one. Open places the real file right behind a File in
 * the same memory, and the method table passes calls on to it. Write and Sync first ask Spend,
 * which counts the call, may stop the process, and decides whether the call reaches the real file.
 * The other forwarded calls, truncation included, bypass Spend and are neither counted nor failed.
 * The counters are process-wide, shared by every connection on this layer.
 */
#include "tests/support/failing_disk.h"

#include <sqlite3.h>

#include <csignal>

#include <atomic>
#include <cstring>
#include <mutex>

namespace failing_disk {
namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
// Calls that may still succeed: negative means no limit, 0 means each further one fails.
std::atomic<int> g_left{-1};
std::atomic<int> g_error{SQLITE_IOERR};
std::atomic<int> g_calls{0};
std::atomic<int> g_stopAt{0};

struct File {
  // Must stay the first member: SQLite holds a pointer to it, which Real and Open cast to File.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

// SQLITE_OK when the disk still works for this call.
int Spend(int failure) {
  // The count is raised before the comparison, so a g_stopAt of 0 does not match.
  if (++g_calls == g_stopAt.load()) raise(SIGSTOP);
  int left = g_left.load();
  // A successful exchange leaves the old value in `left`, so the call taking the last unit sees 1
  // and passes. After FailAfter(2, ...) three calls see 2, 1 and 0, and the third fails.
  while (left > 0 && !g_left.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 0) return SQLITE_OK;
  return g_error.load() == SQLITE_FULL ? SQLITE_FULL : failure;
}

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), p, n, o); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  int rc = Spend(SQLITE_IOERR_WRITE);
  return rc != SQLITE_OK ? rc : Real(f)->pMethods->xWrite(Real(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); }
int Sync(sqlite3_file* f, int flags) {
  int rc = Spend(SQLITE_IOERR_FSYNC);
  return rc != SQLITE_OK ? rc : Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckReserved(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int Control(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int Characteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int i, int size, int extend, void volatile** p) {
  return Real(f)->pMethods->xShmMap(Real(f), i, size, extend, p);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); }
// No memory-mapped reads: every page goes through Read.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** p) {
  *p = nullptr;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    .iVersion = 3,
    .xClose = Close,
    .xRead = Read,
    .xWrite = Write,
    .xTruncate = Truncate,
    .xSync = Sync,
    .xFileSize = FileSize,
    .xLock = Lock,
    .xUnlock = Unlock,
    .xCheckReservedLock = CheckReserved,
    .xFileControl = Control,
    .xSectorSize = SectorSize,
    .xDeviceCharacteristics = Characteristics,
    .xShmMap = ShmMap,
    .xShmLock = ShmLock,
    .xShmBarrier = ShmBarrier,
    .xShmUnmap = ShmUnmap,
    .xFetch = Fetch,
    .xUnfetch = Unfetch,
};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
  // SQLite closes a file whose pMethods is set even when the open failed, so this follows what the
  // real open left there.
  file->base.pMethods = file->real->pMethods != nullptr ? &kMethods : nullptr;
  return rc;
}

}  // namespace

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Must run before the registration below; a later lookup would find this layer and make it
    // forward to itself.
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.iVersion = g_real->iVersion;
    // SQLite allocates this many bytes per file: the File, then the real VFS's own structure.
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.zName = "failing-disk";
    g_vfs.pAppData = nullptr;
    g_vfs.xOpen = Open;
    sqlite3_vfs_register(&g_vfs, 1);
  });
}

void FailAfter(int calls, int sqliteError) {
  // The error is set before the count, so a call that sees the new count also sees its error.
  g_error = sqliteError;
  g_left = calls;
}

int Calls() { return g_calls.load(); }

// Turns a relative call into an absolute count: after 10 calls, StopAt(3) stores 13.
void StopAt(int call) { g_stopAt = call == 0 ? 0 : g_calls.load() + call; }

}  // namespace failing_disk
