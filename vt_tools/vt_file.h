// VT_CFile: a binary file for files that other processes hold open now and
// then. Open picks the sharing mode from the access mode (readers share
// everything, writers share nothing) and waits out sharing violations,
// trying again every 100 ms for about 100 seconds; Rename and Remove wait
// the same way. The waits block the calling thread.
#pragma once

#include "platform/objects/cfile.h"

class VT_CFile : public CFile {
 public:
  VT_CFile() = default;
  explicit VT_CFile(HANDLE file) : CFile(file) {}
  // Opens at once through the base class: no sharing rule, no waiting.
  VT_CFile(LPCWSTR fileName, UINT openFlags) : CFile(fileName, openFlags) {}
  ~VT_CFile() override;

  // False when the file could not be opened; `error` (if given) says why.
  // A sharing violation that outlasts the retries ends with its cause.
  BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr) override;

  // Throw CFileException (OS error, no file name): at once for any error but a
  // sharing violation, and for that one when it outlasts the retries.
  static void Rename(LPCWSTR oldName, LPCWSTR newName);
  static void Remove(LPCWSTR fileName);
};

namespace vt_test {
// Pause between two attempts of VT_CFile's waits (100 ms normally), so a test
// can reach the end of the retries quickly; returns the previous pause.
DWORD SetShareRetryDelay(DWORD milliseconds);
// How many times the calling thread's last VT_CFile wait tried again.
int LastShareRetries();
}  // namespace vt_test
