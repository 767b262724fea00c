#include "vt_tools/file_system.h"

#include "platform/base/winerror.h"

CString VT_DirectoryPart(const CString& path) { return path.Left(path.ReverseFind(u'\\') + 1); }

CString VT_FileNamePart(const CString& path) { return path.Mid(path.ReverseFind(u'\\') + 1); }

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
  if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') path += u"\\";
  for (int at = path.Find(u'\\'); at >= 0; at = path.Find(u'\\', at + 1)) {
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
  m_hFind = INVALID_HANDLE_VALUE;
  m_bHasEntry = FALSE;
}
