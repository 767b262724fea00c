// CFile: the framework's binary file over a platform file handle, and the
// base of the memory and text file classes. Failures throw CFileException
// (except Open, which reports through its optional exception record).
#pragma once

#include "platform/base/cstring.h"
#include "platform/objects/cfile_exception.h"
#include "platform/objects/cobject.h"

struct CFileStatus;

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };
  static const HANDLE hFileNull;

  CFile();
  explicit CFile(HANDLE file);
  // Opens at once; throws CFileException on failure.
  CFile(LPCWSTR fileName, UINT openFlags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG newLength);
  virtual void Flush();
  virtual void Close();
  // Closes without throwing, whatever the state.
  virtual void Abort();
  virtual CString GetFileName() const;
  virtual CString GetFilePath() const { return m_strFileName; }

  // The status of a file or directory by name; FALSE when it cannot be read.
  static BOOL GetStatus(LPCWSTR fileName, CFileStatus& status);
  // Writes the write and access times (a zero time is left alone) and the
  // attributes; throws CFileException on failure (also for a symbolic link,
  // whose file it never changes). Creation times stay as the host keeps them.
  static void SetStatus(LPCWSTR fileName, const CFileStatus& status);

  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }

  HANDLE m_hFile;
  BOOL m_bCloseOnDelete;
  CString m_strFileName;

 protected:
  [[noreturn]] void ThrowLastError() const;
};
