/*
 * Wraps a platform file handle in an object, turning failed calls into thrown CFileExceptions that
 * carry the name saved by Open. Open stores the handle and marks it as owned; reads, writes and
 * seeks then share that handle's file pointer. Close and Abort both reset the object to the
 * no-file state, but only Close reports a failure.
 */
#include "platform/objects/cfile.h"

#include <algorithm>

#include "platform/base/handles.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// The handle stays the caller's: the destructor leaves it open, though an explicit Close or Abort
// still closes it.
CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCWSTR fileName, UINT openFlags) : CFile() {
  CFileException error;
  // Open fills the local record, and its fields are copied into a heap exception because catchers
  // delete what they catch. Inside a constructor the virtual call runs CFile's own Open, not a
  // derived class's override.
  if (!Open(fileName, openFlags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
  // Abort is used since it does not throw, which a destructor must not do.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  m_strFileName = fileName;
  DWORD access = 0;
  switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
  }
  DWORD share = 0;
  switch (openFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // compatibility and exclusive modes share nothing
  }
  // modeNoTruncate counts only together with modeCreate: the pair keeps an existing file's
  // contents, while modeCreate alone empties it.
  DWORD creation = (openFlags & modeCreate) != 0 ? ((openFlags & modeNoTruncate) != 0 ? OPEN_ALWAYS : CREATE_ALWAYS)
                                                 : OPEN_EXISTING;
  HANDLE file = CreateFile(fileName, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error != nullptr) {
      LONG os = static_cast<LONG>(GetLastError());
      error->m_lOsError = os;
      error->m_cause = CFileException::OsErrorToException(os);
      error->m_strFileName = fileName;
    }
    return FALSE;
  }
  m_hFile = file;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

void CFile::ThrowLastError() const { CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName); }

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  DWORD read = 0;
  if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) ThrowLastError();
  // Fewer bytes than asked for, or 0 at the end of the file, is a normal result and does not
  // throw.
  return read;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) ThrowLastError();
  // A write that succeeds but stores only part of the data is reported as a full disk.
  if (written != count) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  LONG high = static_cast<LONG>(offset >> 32);
  DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(offset & 0xFFFFFFFF), &high, from);
  // 0xFFFFFFFF can also be the low half of a valid position, such as 0x1FFFFFFFF, so the last
  // error decides whether the seek failed.
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) ThrowLastError();
  return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const {
  LONG high = 0;
  DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) ThrowLastError();
  return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const {
  DWORD high = 0;
  DWORD low = GetFileSize(m_hFile, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) ThrowLastError();
  return (static_cast<ULONGLONG>(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG newLength) {
  ULONGLONG position = GetPosition();
  // SetEndOfFile cuts or extends at the file pointer, so the pointer has to move first. It goes
  // back only if its old place is still inside the file: from position 10 a new length of 40 ends
  // at 10, from position 100 it stays at 40.
  Seek(static_cast<LONGLONG>(newLength), begin);
  if (!SetEndOfFile(m_hFile)) ThrowLastError();
  if (position < newLength) Seek(static_cast<LONGLONG>(position), begin);
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (!FlushFileBuffers(m_hFile)) ThrowLastError();
}

void CFile::Close() {
  bool failed = false;
  if (m_hFile != hFileNull) failed = !CloseHandle(m_hFile);
  // The handle is forgotten before any throw, so the destructor will not close it a second time.
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  if (failed) ThrowLastError();
}

void CFile::Abort() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
}

CString CFile::GetFileName() const {
  // ReverseFind gives -1 when the character is absent, so a name without separators is returned
  // whole. For a\b/c.txt the larger index is 3 and Mid(4) yields c.txt.
  int slash = std::max(m_strFileName.ReverseFind(u'\\'), m_strFileName.ReverseFind(u'/'));
  return m_strFileName.Mid(slash + 1);
}
