// File-system helpers of the library over device paths (backslashes):
// path parts, existence, directory trees, directory walks and the repair of
// umlauts that reached a path as sign-extended 8-bit characters.
#pragma once

#include "platform/base/cstring.h"
#include "platform/files/fileapi.h"

// Paths split at '\\' and at '/', as the platform does.
// Everything up to and including the last separator ("" when there is none).
CString VT_DirectoryPart(const CString& path);
// The text after the last separator.
CString VT_FileNamePart(const CString& path);
BOOL VT_EndsWithSeparator(const CString& path);
// Whether `relative`, taken below some directory, names something inside it:
// FALSE when a ".." climbs above the directory or back to the directory itself.
BOOL VT_StaysInside(const CString& relative);
// The text after the last dot of the file name, upper-cased ("" when none).
CString VT_ExtensionUpper(const CString& path);
// `directory` and `name` with exactly one backslash between them.
CString VT_JoinPath(const CString& directory, const CString& name);

BOOL VT_PathExists(const CString& path);
BOOL VT_DirectoryExists(const CString& path);
// Creates each missing directory along `path` (umlauts repaired first); a
// prefix ending in ':' and an empty one are skipped. TRUE when the whole path
// is a directory afterwards.
BOOL VT_CreateDirectoryTree(CString path);

// 0xFFC4, 0xFFD6, 0xFFDC, 0xFFDF, 0xFFE4, 0xFFF6, 0xFFFC become the umlauts and sharp s they stand for.
void VT_RepairUmlauts(CString& text);

// Walks the entries matching a pattern ("." and ".." are never reported).
class VT_CDirectoryWalk {
 public:
  explicit VT_CDirectoryWalk(const CString& pattern);
  ~VT_CDirectoryWalk() { Close(); }
  VT_CDirectoryWalk(const VT_CDirectoryWalk&) = delete;
  VT_CDirectoryWalk& operator=(const VT_CDirectoryWalk&) = delete;

  // TRUE while Entry() holds an entry.
  BOOL HasEntry() const { return m_bHasEntry; }
  const WIN32_FIND_DATA& Entry() const { return m_data; }
  BOOL Next();
  void Close();

 private:
  HANDLE m_hFind = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATA m_data{};
  BOOL m_bHasEntry = FALSE;
};
