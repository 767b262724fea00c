// CFile::GetStatus / SetStatus over the platform's attribute and time calls.
#include "platform/objects/cfile_status.h"

#include <algorithm>

#include "platform/base/handles.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/objects/cfile.h"

// Fills the record from a single attribute query; when that query fails, the caller's record is
// left untouched.
BOOL CFile::GetStatus(LPCWSTR fileName, CFileStatus& status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (fileName == nullptr || !GetFileAttributesEx(fileName, GetFileExInfoStandard, &data)) return FALSE;
  status.m_ctime = CTime(data.ftCreationTime);
  status.m_mtime = CTime(data.ftLastWriteTime);
  status.m_atime = CTime(data.ftLastAccessTime);
  status.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // "Normal" means no bits at all in the byte-sized attribute.
  status.m_attribute = static_cast<BYTE>(data.dwFileAttributes == FILE_ATTRIBUTE_NORMAL ? 0 : data.dwFileAttributes);
  // The name is stored as the caller passed it, not expanded to a full path, and is cut to
  // MAX_PATH - 1 characters to leave room for the zero.
  std::u16string_view name(fileName);
  size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::copy_n(name.data(), n, status.m_szFullName);
  status.m_szFullName[n] = 0;
  return TRUE;
}

// The order matters: clear a read-only bit that would block the change, set the times, then apply
// the wanted attributes last so that a requested read-only bit cannot get in the way.
void CFile::SetStatus(LPCWSTR fileName, const CFileStatus& status) {
  DWORD current = GetFileAttributes(fileName);
  if (current == INVALID_FILE_ATTRIBUTES) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
  // Matches GetStatus, which stores "normal" as 0; otherwise an unchanged normal file would look
  // like a change of attributes.
  if (current == FILE_ATTRIBUTE_NORMAL) current = 0;
  DWORD wanted = status.m_attribute;
  // A read-only file must lose that bit before its times can change.
  if ((current & FILE_ATTRIBUTE_READONLY) != 0 && wanted != current &&
      !SetFileAttributes(fileName, current & ~FILE_ATTRIBUTE_READONLY)) {
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
  }
  bool isDirectory = (current & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!isDirectory && (status.m_mtime.GetTime() != 0 || status.m_atime.GetTime() != 0)) {
    // Times, like attributes, change on the named file only, never through a link.
    HANDLE file = CreateFile(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
    FILETIME write = status.m_mtime.ToFileTime(), access = status.m_atime.ToFileTime();
    // A null pointer tells SetFileTime to keep that time, which is how a zero time in the record
    // is skipped.
    BOOL ok = SetFileTime(file, nullptr, status.m_atime.GetTime() != 0 ? &access : nullptr,
                          status.m_mtime.GetTime() != 0 ? &write : nullptr);
    // Saved before CloseHandle, which may replace the last error.
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) CFileException::ThrowOsError(static_cast<LONG>(error), fileName);
  }
  // The directory bit is carried over from the current state, whatever the record says: a
  // directory (0x10) asked to become hidden (0x02) is given 0x12.
  if (wanted != current && !SetFileAttributes(fileName, wanted | (current & FILE_ATTRIBUTE_DIRECTORY))) {
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
  }
}
