/*
 * Repeats file operations while another process blocks them with a sharing violation. Open has its
 * own loop because the base class reports failure in an exception record, while Rename and Remove
 * hand their system call to RetryWhileShared, which reads the last error and throws. Both loops
 * use the same delay and leave their retry count in a per-thread variable.
 */
#include "vt_tools/vt_file.h"

#include <atomic>

#include "platform/base/systime.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"

namespace {

// 1000 retries after the first attempt, 100 ms apart: about 100 seconds.
constexpr int kMaxRetries = 1000;
std::atomic<DWORD> g_retryDelay{100};
thread_local int t_lastRetries = 0;

template <class Operation>
void RetryWhileShared(Operation operation) {
  for (int retry = 0;; ++retry) {
    t_lastRetries = retry;
    if (operation()) return;
    LONG error = static_cast<LONG>(GetLastError());
    if (error != ERROR_SHARING_VIOLATION) CFileException::ThrowOsError(error);
    // Checked before the pause, so the 1001st failure throws without another sleep.
    if (retry == kMaxRetries) CFileException::ThrowOsError(ERROR_SHARING_VIOLATION);
    Sleep(g_retryDelay.load());
  }
}

}  // namespace

VT_CFile::~VT_CFile() = default;

BOOL VT_CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  // The caller's own share bits are dropped for the three known access modes.
  constexpr UINT kShareBits = 0x70;
  switch (openFlags & 3) {
    case modeRead: openFlags = (openFlags & ~kShareBits) | shareDenyNone; break;
    case modeWrite:
    case modeReadWrite: openFlags = (openFlags & ~kShareBits) | shareExclusive; break;
    default: break;
  }
  // The loop needs the failure's cause even when the caller passes no record.
  CFileException local;
  CFileException* record = error != nullptr ? error : &local;
  for (int retry = 0;; ++retry) {
    t_lastRetries = retry;
    if (CFile::Open(fileName, openFlags, record)) return TRUE;
    if (record->m_cause != CFileException::sharingViolation || retry == kMaxRetries) return FALSE;
    Sleep(g_retryDelay.load());
  }
}

void VT_CFile::Rename(LPCWSTR oldName, LPCWSTR newName) {
  RetryWhileShared([&] { return MoveFile(oldName, newName); });
}

void VT_CFile::Remove(LPCWSTR fileName) {
  RetryWhileShared([&] { return DeleteFile(fileName); });
}

namespace vt_test {

DWORD SetShareRetryDelay(DWORD milliseconds) { return g_retryDelay.exchange(milliseconds); }

int LastShareRetries() { return t_lastRetries; }

}  // namespace vt_test
