/*
 * Maps a result code to a fixed English sentence by searching a small table from its start, copies
 * it into the caller's buffer, and reports failure through a return of 0 and the last error.
 */
#include "platform/base/error_text.h"

#include "platform/base/winerror.h"

namespace {

// The text points to a zero-terminated literal, which FormatMessage copies up to its zero or the
// buffer's end.
struct Entry {
  DWORD code;
  const char16_t* text;
};

// In the code's own terms, one sentence each.
constexpr Entry kTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_FILE_NOT_FOUND, u"The file or registry entry was not found."},
    {ERROR_PATH_NOT_FOUND, u"The path was not found."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"There is not enough memory."},
    {ERROR_OUTOFMEMORY, u"There is not enough memory."},
    {ERROR_WRITE_PROTECT, u"The medium is write-protected."},
    {ERROR_WRITE_FAULT, u"The device could not be written."},
    {ERROR_READ_FAULT, u"The device could not be read."},
    {ERROR_SHARING_VIOLATION, u"The file is in use by another process."},
    {ERROR_LOCK_VIOLATION, u"Another process holds a lock on the file."},
    {ERROR_HANDLE_DISK_FULL, u"The disk is full."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_INVALID_PARAMETER, u"A parameter is not valid."},
    {ERROR_INVALID_NAME, u"The name is not valid."},
    {ERROR_MOD_NOT_FOUND, u"The library was not found."},
    {ERROR_PROC_NOT_FOUND, u"The library has no such function."},
    {ERROR_BAD_EXE_FORMAT, u"The file is not a library that can be loaded."},
    {ERROR_MORE_DATA, u"More data is available than the buffer holds."},
    {ERROR_TIMEOUT, u"The operation timed out."},
    {ERROR_BADDB, u"The registry database is damaged or is not a registry database."},
    {ERROR_BADKEY, u"The registry key is not valid."},
    {ERROR_CANTOPEN, u"The registry key could not be opened."},
    {ERROR_CANTREAD, u"The registry key could not be read."},
    {ERROR_CANTWRITE, u"The registry key could not be written."},
    {ERROR_REGISTRY_CORRUPT, u"The registry is damaged."},
    {ERROR_REGISTRY_IO_FAILED, u"The registry database could not be read or written."},
    {ERROR_KEY_DELETED, u"The registry key was deleted."},
};

}  // namespace

DWORD FormatMessage(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*) {
  // Checked before the buffer is touched, so these failures leave its contents as they were.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const Entry& e : kTexts) {
    if (e.code != messageId) continue;
    DWORD n = 0;
    // Keeps one place for the zero: with a size of 5, "Access is denied." becomes "Acce" and 4 is
    // returned. Cutting the text doesn't set the last error.
    while (e.text[n] != 0 && n + 1 < size) {
      buffer[n] = e.text[n];
      ++n;
    }
    buffer[n] = 0;
    return n;
  }
  // A code without text still leaves an empty string, so a caller that skips the return value does
  // not read old contents.
  buffer[0] = 0;
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}
