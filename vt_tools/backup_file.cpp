#include "vt_tools/backup_file.h"

#include "platform/base/handles.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/fonts/fontres.h"
#include "vt_tools/file_system.h"
#include "vt_tools/packet_actions.h"
#include "vt_tools/trace_stream.h"
#include "vt_tools/trusted_links.h"
#include "vt_tools/unique_file.h"
#include "vt_tools/vt_file.h"

IMPLEMENT_SERIAL(VT_CBackupFile, CObject, 0)

namespace {

constexpr BYTE kClearedOnRestore = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsOneOf(const CString& extension, std::initializer_list<const char16_t*> list) {
  for (const char16_t* e : list) {
    if (extension == e) return true;
  }
  return false;
}

// Clears the read-only, hidden and system bits so the file can be rewritten
// or removed. Only the attributes are written back (a zero time is left
// alone), and never through a link: the platform refuses that with a
// CFileException.
void ClearProtection(const CString& path) {
  CFileStatus status;
  if (!CFile::GetStatus(path, status) || (status.m_attribute & kClearedOnRestore) == 0) return;
  status.m_attribute &= static_cast<BYTE>(~kClearedOnRestore);
  status.m_mtime = CTime(0);
  status.m_atime = CTime(0);
  CFile::SetStatus(path, status);
}

// Writes `content` to `file` and closes it; FALSE when that fails.
bool WriteContent(CFile& file, const VT_CMemFile& content) {
  try {
    file.Write(content.GetData(), static_cast<UINT>(content.GetLength()));
    file.Close();
    return true;
  } catch (CFileException* e) {
    e->Delete();
    file.Abort();
    return false;
  }
}

// The file at `target`, opened for reading as the model of its replacement's
// permissions, never through a link; INVALID_HANDLE_VALUE when there is none.
HANDLE OpenModel(const CString& target) {
  return CreateFile(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Creates `target`, where a trusted link leads to nothing yet, and writes
// `content` to it. The file is created exclusively: whatever someone put at
// that name meanwhile, a link included, is never opened.
bool WriteNewFile(const CString& target, const VT_CMemFile& content, const CString& qmfSibling) {
  HANDLE created = CreateFile(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created == INVALID_HANDLE_VALUE) return false;
  if (!qmfSibling.IsEmpty()) DeleteFile(qmfSibling);
  VT_CFile file(created);
  if (WriteContent(file, content)) return true;
  DeleteFile(target);
  return false;
}

// Writes `content` to a new file beside `target` and renames it over the
// target, so the old file stays until the new one is complete. `target` is
// where the links at the packet's target lead when they are trusted (the
// link stays, its file gets the content); a link still found here belongs to
// another user and is replaced, never written through. Where nothing can be
// created beside it (a directory this process may not write), the target is
// rewritten in place, as its own permissions allow. `qmfSibling` (when not
// empty) is deleted once the file is open.
bool WriteTarget(const CString& target, const VT_CMemFile& content, const CString& qmfSibling) {
  HANDLE model = OpenModel(target);
  CString temporary;
  HANDLE created = VT_CreateFileBeside(target, model != INVALID_HANDLE_VALUE ? model : nullptr, &temporary);
  DWORD error = GetLastError();
  if (model != INVALID_HANDLE_VALUE) CloseHandle(model);
  if (created == INVALID_HANDLE_VALUE) {
    if (error != static_cast<DWORD>(ERROR_ACCESS_DENIED)) return false;
    ClearProtection(target);
    HANDLE existing = CreateFile(target, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (existing == INVALID_HANDLE_VALUE) return false;
    if (!qmfSibling.IsEmpty()) DeleteFile(qmfSibling);
    VT_CFile file(existing);
    return WriteContent(file, content);
  }
  if (!qmfSibling.IsEmpty()) DeleteFile(qmfSibling);
  VT_CFile file(created);
  if (WriteContent(file, content) && MoveFileEx(temporary, target, MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFile(temporary);
  return false;
}

// The file a capture reads: the status's full name, unless that is the
// source's name cut to the status's MAX_PATH - 1 characters; then the whole one.
CString NameToOpen(LPCWSTR source, const CFileStatus& status) {
  CString full = status.m_szFullName;
  CString whole = ExpandedPacketPath(source);
  if (full.GetLength() == MAX_PATH - 1 && whole.GetLength() > full.GetLength() && whole.Left(full.GetLength()) == full)
    return whole;
  return full;
}

}  // namespace

CString ExpandedPacketPath(const CString& path) {
  CString expanded = path;
  ExpandComputerName(expanded);
  return expanded;
}

VT_CBackupFile::VT_CBackupFile() { Reset(); }

VT_CBackupFile::~VT_CBackupFile() = default;

void VT_CBackupFile::Reset() {
  m_strSource.Empty();
  m_strTarget.Empty();
  m_strArguments.Empty();
  m_strFormat = u"1";
  m_wChanged = 0;
  m_wAction = 0;
  m_dwSize = 0;
  m_bAttributes = 0;
  m_content.SetLength(0);
  m_content.Close();
}

void VT_CBackupFile::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_strSource << m_strTarget << m_strArguments << m_strFormat << m_wChanged << m_wAction;
    if (m_strFormat.IsEmpty()) ar << static_cast<WORD>(m_dwSize);
    else ar << m_dwSize;
    ar << m_timeCreation << m_timeWrite << m_timeAccess << m_bAttributes;
    DWORD length = static_cast<DWORD>(m_content.GetLength());
    ar << length;
    if (length != 0) ar.Write(m_content.GetData(), length);
    return;
  }
  ar >> m_strSource >> m_strTarget >> m_strArguments >> m_strFormat >> m_wChanged >> m_wAction;
  if (m_strFormat.IsEmpty()) {
    WORD size = 0;
    ar >> size;
    m_dwSize = size;
  } else {
    ar >> m_dwSize;
  }
  ar >> m_timeCreation >> m_timeWrite >> m_timeAccess >> m_bAttributes;
  DWORD length = 0;
  ar >> length;
  // The length comes from outside: ReadBlock fails at the data's end before
  // holding more than the data has.
  std::vector<BYTE> bytes = ar.ReadBlock(length);
  m_content.Assign(bytes.data(), bytes.size());
}

void VT_CBackupFile::Dump(CDumpContext& dc) const {
  dc << "VT_CBackupFile " << static_cast<LPCWSTR>(m_strSource) << " -> " << static_cast<LPCWSTR>(m_strTarget)
     << " size " << static_cast<long long>(m_dwSize);
}

BOOL VT_CBackupFile::Capture(LPCWSTR source, LPCWSTR targetDirectory, BOOL withContent, WORD action,
                             LPCWSTR arguments, const CFileStatus* status) {
  CFileStatus own;
  if (status == nullptr) {
    if (!CFile::GetStatus(ExpandedPacketPath(source), own)) return FALSE;
    status = &own;
  }
  // The file name goes below the target directory and must stay there.
  CString name = VT_FileNamePart(source);
  if (targetDirectory != nullptr && !VT_StaysInside(name)) return FALSE;
  Reset();
  m_strSource = source;
  if (targetDirectory != nullptr) {
    CString directory = targetDirectory;
    if (!directory.IsEmpty() && !VT_EndsWithSeparator(directory)) directory += u"\\";
    m_strTarget = directory + name;
  }
  m_timeCreation = VT_CTime(status->m_ctime);
  m_timeWrite = VT_CTime(status->m_mtime);
  m_timeAccess = VT_CTime(status->m_atime);
  m_bAttributes = status->m_attribute;
  m_dwSize = static_cast<DWORD>(status->m_size);
  m_wAction = action;
  if (arguments != nullptr) m_strArguments = arguments;
  if (!withContent) return TRUE;

  VT_CFile file;
  if (!file.Open(NameToOpen(source, *status), CFile::modeRead | CFile::shareDenyNone)) return FALSE;
  try {
    BYTE chunk[16384];
    while (UINT n = file.Read(chunk, sizeof chunk)) m_content.Write(chunk, n);
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    file.Abort();
    m_content.SetLength(0);
    return FALSE;
  }
  m_content.SeekToBegin();
  return TRUE;
}

BOOL VT_CBackupFile::Restore(LPCWSTR newTarget) {
  if (newTarget != nullptr) m_strTarget = newTarget;
  CString target = ExpandedPacketPath(m_strTarget);
  CString directory = VT_DirectoryPart(target);
  if (!directory.IsEmpty() && !VT_DirectoryExists(directory) && !VT_CreateDirectoryTree(directory)) return FALSE;

  // The name, its extension and its sibling are the packet's; the file
  // written, its status and the action are where trusted links lead.
  CString extension = VT_ExtensionUpper(target);
  CString qmfSibling;
  if (extension == u"QMF") {
    CString name = VT_FileNamePart(target);
    qmfSibling = directory + name.Left(name.ReverseFind(u'.')) + u".BLD";
  }
  CString file;
  VT_LinkEnd end = VT_FollowTrustedLinks(target, &file);
  if (end == VT_LinkEnd::kUnusable) return FALSE;
  try {
    bool written = end == VT_LinkEnd::kMissing ? WriteNewFile(file, m_content, qmfSibling)
                                               : WriteTarget(file, m_content, qmfSibling);
    if (!written) return FALSE;
  } catch (CException* e) {
    e->Delete();  // the protection of a file rewritten in place could not be cleared
    return FALSE;
  }

  BOOL ok = TRUE;
  try {
    CFileStatus status;
    CFile::GetStatus(file, status);
    status.m_ctime = m_timeCreation.ToCTime();
    status.m_mtime = m_timeWrite.ToCTime();
    status.m_atime = m_timeAccess.ToCTime();
    status.m_attribute = m_bAttributes;
    CFile::SetStatus(file, status);
  } catch (CFileException* e) {
    e->Delete();
    ok = FALSE;
  }
  if (!ok) return FALSE;
  // The action follows from the file's extension, not from text anywhere in its path.
  if (m_wAction == actionRegister) {
    if (IsOneOf(extension, {u"OCX", u"DLL"})) {
      ok = RegisterPacketModule(file);
    } else if (IsOneOf(extension, {u"FON", u"FNT", u"TTF", u"FOT"})) {
      ok = AddFontResource(file) != 0;
    }
  } else if (m_wAction == actionRun && IsOneOf(extension, {u"BAT", u"COM", u"EXE"})) {
    ok = RunPacketProgram(file, m_strArguments);
  }
  return ok;
}

void VT_CBackupFile::CheckChanged(WORD formatVersion) {
  CFileStatus status;
  m_wChanged = 1;
  if (!CFile::GetStatus(ExpandedPacketPath(m_strTarget), status)) return;
  DWORD written = VT_CTime(status.m_mtime).GetTime();
  DWORD packet = m_timeWrite.GetTime();
  if (packet - 5 < written && written < packet + 5) m_wChanged = 0;
  if (m_wChanged == 0 && formatVersion >= kPacketSizeCheckVersion) m_wChanged = m_dwSize != status.m_size ? 1 : 0;
}

void VT_CBackupFile::RemoveFiles(const CStringList& paths) {
  for (POSITION p = paths.GetHeadPosition(); p != nullptr;) {
    const CString& path = paths.GetNext(p);
    if (!VT_PathExists(path)) continue;
    try {
      VT_CFile::Remove(path);
    } catch (CFileException* e) {
      e->Delete();  // the others are still removed
    }
  }
}

void VT_CBackupFile::RemoveListedFiles(const CStringList& paths) {
  for (POSITION p = paths.GetHeadPosition(); p != nullptr;) {
    const CString& path = paths.GetNext(p);
    if (VT_PathExists(path)) RemoveFileForced(path);
  }
}

BOOL RemoveFileForced(LPCWSTR path) {
  try {
    VT_CFile::Remove(path);
    return TRUE;
  } catch (CFileException* e) {
    e->Delete();
  }
  if (!VT_PathExists(path)) return FALSE;
  try {
    ClearProtection(path);
    VT_CFile::Remove(path);
    return TRUE;
  } catch (CFileException* e) {
    e->Delete();
    return FALSE;
  }
}
