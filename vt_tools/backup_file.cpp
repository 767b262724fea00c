#include "vt_tools/backup_file.h"

#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/fonts/fontres.h"
#include "vt_tools/file_system.h"
#include "vt_tools/packet_actions.h"
#include "vt_tools/trace_stream.h"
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

// Clears the read-only, hidden and system bits so the file can be replaced or removed.
void ClearProtection(const CString& path) {
  CFileStatus status;
  if (!CFile::GetStatus(path, status)) return;
  status.m_attribute &= static_cast<BYTE>(~kClearedOnRestore);
  CFile::SetStatus(path, status);
}

// Writes `content` to a new file at `path`; FALSE when it cannot be created or written.
bool WriteNewFile(const CString& path, const VT_CMemFile& content, const CString& qmfSibling) {
  VT_CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
  if (!qmfSibling.IsEmpty()) DeleteFile(qmfSibling);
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
  Reset();
  m_strSource = source;
  if (targetDirectory != nullptr) {
    CString directory = targetDirectory;
    if (!directory.IsEmpty() && directory[directory.GetLength() - 1] != u'\\') directory += u"\\";
    m_strTarget = directory + VT_FileNamePart(m_strSource);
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
  if (!file.Open(status->m_szFullName, CFile::modeRead | CFile::shareDenyNone)) return FALSE;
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
  try {
    ClearProtection(target);
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  CString directory = VT_DirectoryPart(target);
  if (!directory.IsEmpty() && !VT_DirectoryExists(directory) && !VT_CreateDirectoryTree(directory)) return FALSE;

  // The old file stays until the new one is complete.
  CString temporary = target + u".~restore";
  CString extension = VT_ExtensionUpper(target);
  CString qmfSibling;
  if (extension == u"QMF") {
    CString name = VT_FileNamePart(target);
    qmfSibling = directory + name.Left(name.ReverseFind(u'.')) + u".BLD";
  }
  if (!WriteNewFile(temporary, m_content, qmfSibling)) {
    DeleteFile(temporary);
    return FALSE;
  }
  if (!MoveFileEx(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFile(temporary);
    return FALSE;
  }

  BOOL ok = TRUE;
  try {
    CFileStatus status;
    CFile::GetStatus(target, status);
    status.m_ctime = m_timeCreation.ToCTime();
    status.m_mtime = m_timeWrite.ToCTime();
    status.m_atime = m_timeAccess.ToCTime();
    status.m_attribute = m_bAttributes;
    CFile::SetStatus(target, status);
  } catch (CFileException* e) {
    e->Delete();
    ok = FALSE;
  }
  if (!ok) return FALSE;
  // The action follows from the file's extension, not from text anywhere in its path.
  if (m_wAction == actionRegister) {
    if (IsOneOf(extension, {u"OCX", u"DLL"})) {
      ok = RegisterPacketModule(target);
    } else if (IsOneOf(extension, {u"FON", u"FNT", u"TTF", u"FOT"})) {
      ok = AddFontResource(target) != 0;
    }
  } else if (m_wAction == actionRun && IsOneOf(extension, {u"BAT", u"COM", u"EXE"})) {
    CString commandLine = target + u" " + m_strArguments;
    // A line the device's buffer cannot hold is refused whole rather than cut.
    ok = commandLine.GetLength() <= kPacketCommandLineLimit && RunPacketAction(commandLine);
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
