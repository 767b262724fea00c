// File handles of the device platform (CreateFile and friends) over host files.
// A file HANDLE is a kernel-table entry like every other handle.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
// A symbolic link. Directory searches report a link as such (with the
// directory bit when it leads to a directory), so walks need not enter it.
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
// CreateFile: open the named entry itself; a symbolic link there is refused.
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// CREATE_NEW never follows a link at `name`: it fails with ERROR_FILE_EXISTS.
HANDLE CreateFile(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                  DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
// The path of the file an open handle reached, with every symbolic link
// resolved. Returns its length; when `size` is too small, the size needed
// (terminator included) and nothing is copied; 0 on failure.
DWORD GetFinalPathNameByHandle(HANDLE file, LPWSTR path, DWORD size, DWORD flags);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
};
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATA;

// Path operations. Errors: 2 file not found, 3 path not found, 5 access
// denied, 32 sharing violation (the file is open through the platform),
// 183 already exists, 145 directory not empty.
BOOL MoveFile(LPCWSTR existing, LPCWSTR newName);
// MOVEFILE_REPLACE_EXISTING replaces a file at `newName` in one step;
// MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
BOOL MoveFileEx(LPCWSTR existing, LPCWSTR newName, DWORD flags);
BOOL DeleteFile(LPCWSTR name);
BOOL CreateDirectory(LPCWSTR name, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCWSTR name);
DWORD GetFileAttributes(LPCWSTR name);
// Changes the entry `name` itself, never a file a link there leads to: a link
// gets ERROR_ACCESS_DENIED (the host keeps no attributes on links).
BOOL SetFileAttributes(LPCWSTR name, DWORD attributes);
// Times at the host's full precision (to 100 ns) and the size.
BOOL GetFileAttributesEx(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information);

// Directory search: `*` and `?` in the last component, matched ignoring case;
// "." and ".." are not reported. A symbolic link carries
// FILE_ATTRIBUTE_REPARSE_POINT besides what the file it leads to has.
// ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_NO_MORE_FILES from FindNextFile at the end.
HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATA data);
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);
// Whether `name` matches `pattern` (`*`, `?`) ignoring case, as FindFirstFile matches.
bool MatchFilePattern(LPCWSTR pattern, LPCWSTR name);

// The host file descriptor behind a file handle, or -1 (platform internal).
int HostFdOfFile(HANDLE file);
// The host path a file handle was opened with (platform internal).
std::string HostPathOfFile(HANDLE file);
