/*
 * Splits, checks and joins device path strings, and tests, creates and walks directories on the
 * disk. The splitting helpers share one search for the last separator and touch no file. Creating
 * a tree repairs the umlauts first and asks the disk afterwards whether the directory exists. The
 * walk fetches its first entry on construction, so a caller tests HasEntry before the first Next.
 */
#include "vt_tools/file_system.h"

#include "platform/base/winerror.h"

namespace {

// The platform takes '/' as a separator as well as '\\'.
bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

int LastSeparator(const CString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i) {
    if (IsSeparator(path[i])) return i;
  }
  return -1;
}

}  // namespace

// With no separator the search gives -1, so Left takes 0 characters; for "a\b" it gives 1 and the
// result is "a\".
CString VT_DirectoryPart(const CString& path) { return path.Left(LastSeparator(path) + 1); }

CString VT_FileNamePart(const CString& path) { return path.Mid(LastSeparator(path) + 1); }

BOOL VT_EndsWithSeparator(const CString& path) { return !path.IsEmpty() && IsSeparator(path[path.GetLength() - 1]); }

// Tracks the depth part by part: "a\..\b" goes 1, 0, 1 and passes, "a\.." ends at 0 and fails,
// "..\a" fails at once at -1. Empty parts and "." leave the depth alone.
BOOL VT_StaysInside(const CString& relative) {
  int depth = 0;
  bool climbs = false;
  for (int start = 0; start <= relative.GetLength();) {
    int end = start;
    while (end < relative.GetLength() && !IsSeparator(relative[end])) ++end;
    CString part = relative.Mid(start, end - start);
    if (part == u"..") {
      climbs = true;
      if (--depth < 0) return FALSE;
    } else if (!part.IsEmpty() && part != u".") {
      ++depth;
    }
    start = end + 1;
  }
  // A ".." that comes back to the directory itself names no file inside it.
  return !climbs || depth > 0;
}

CString VT_ExtensionUpper(const CString& path) {
  CString name = VT_FileNamePart(path);
  int dot = name.ReverseFind(u'.');
  if (dot < 0) return CString();
  CString extension = name.Mid(dot + 1);
  extension.MakeUpper();
  return extension;
}

CString VT_JoinPath(const CString& directory, const CString& name) {
  CString left = directory;
  left.TrimRight(u'\\');
  CString right = name;
  right.TrimLeft(u'\\');
  return left + u"\\" + right;
}

BOOL VT_PathExists(const CString& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

BOOL VT_DirectoryExists(const CString& path) {
  DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL VT_CreateDirectoryTree(CString path) {
  VT_RepairUmlauts(path);
  // The loop creates a directory only where it meets a separator, so the last component needs one
  // behind it too.
  if (!VT_EndsWithSeparator(path)) path += u"\\";
  for (int at = 0; at < path.GetLength(); ++at) {
    if (!IsSeparator(path[at])) continue;
    CString prefix = path.Left(at);
    if (prefix.IsEmpty() || prefix[prefix.GetLength() - 1] == u':') continue;
    CreateDirectory(prefix, nullptr);  // an existing one is fine
  }
  return VT_DirectoryExists(path.Left(path.GetLength() - 1));
}

void VT_RepairUmlauts(CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    switch (text[i]) {
      case 0xFFC4: case 0xFFD6: case 0xFFDC: case 0xFFDF: case 0xFFE4: case 0xFFF6: case 0xFFFC:
        text.SetAt(i, static_cast<WCHAR>(text[i] & 0xFF));
        break;
      default: break;
    }
  }
}

VT_CDirectoryWalk::VT_CDirectoryWalk(const CString& pattern) {
  m_hFind = FindFirstFile(pattern, &m_data);
  m_bHasEntry = m_hFind != INVALID_HANDLE_VALUE;
}

BOOL VT_CDirectoryWalk::Next() {
  m_bHasEntry = m_hFind != INVALID_HANDLE_VALUE && FindNextFile(m_hFind, &m_data);
  return m_bHasEntry;
}

void VT_CDirectoryWalk::Close() {
  if (m_hFind != INVALID_HANDLE_VALUE) FindClose(m_hFind);
  // Resetting the handle lets the destructor call Close again, and makes a later Next return
  // FALSE.
  m_hFind = INVALID_HANDLE_VALUE;
  m_bHasEntry = FALSE;
}
