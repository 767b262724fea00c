#include "vt_tools/backup_list.h"

#include <atomic>

#include "platform/base/systime.h"
#include "vt_tools/file_system.h"

namespace {

constexpr DWORD kEntryAttributes = 0xA7;  // read-only, hidden, system, archive, normal
std::atomic<int> g_pauseScale{100};

// Lets other threads run during long walks.
void Pause(DWORD milliseconds) {
  DWORD scaled = milliseconds * static_cast<DWORD>(g_pauseScale.load()) / 100;
  if (scaled > 0) Sleep(scaled);
}

VT_CBackupFile* NewPacket(CRuntimeClass* packetClass) {
  if (packetClass != nullptr) {
    CObject* object = packetClass->CreateObject();
    if (auto* packet = dynamic_cast<VT_CBackupFile*>(object)) return packet;
    delete object;
  }
  return new VT_CBackupFile;
}

// The status of a directory entry, as the walk captures it.
CFileStatus EntryStatus(const CString& directory, const WIN32_FIND_DATA& entry) {
  CFileStatus status;
  CString full = directory + entry.cFileName;
  int n = full.GetLength() < MAX_PATH - 1 ? full.GetLength() : MAX_PATH - 1;
  for (int i = 0; i < n; ++i) status.m_szFullName[i] = full[i];
  status.m_szFullName[n] = 0;
  status.m_attribute = static_cast<BYTE>(entry.dwFileAttributes & 0x7F);
  status.m_size = entry.nFileSizeLow;
  FILETIME creation = entry.ftCreationTime, access = entry.ftLastAccessTime;
  auto isZero = [](const FILETIME& t) { return t.dwLowDateTime == 0 && t.dwHighDateTime == 0; };
  if (isZero(creation)) creation = entry.ftLastWriteTime;
  if (isZero(access)) access = creation;
  status.m_mtime = CTime(entry.ftLastWriteTime);
  status.m_ctime = CTime(creation);
  status.m_atime = CTime(access);
  if (status.m_ctime.GetTime() == 0) status.m_ctime = status.m_mtime;
  if (status.m_atime.GetTime() == 0) status.m_atime = status.m_mtime;
  return status;
}

bool IsSubdirectory(const WIN32_FIND_DATA& entry) { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Files of `directory` matching `pattern` (and below, when recursive) as
// stale-file removal considers them.
void CollectFiles(const CString& directory, const CString& pattern, BOOL recursive, CStringList& found) {
  CString base = VT_JoinPath(directory, CString());
  for (VT_CDirectoryWalk walk(VT_JoinPath(directory, pattern)); walk.HasEntry(); walk.Next()) {
    DWORD attributes = walk.Entry().dwFileAttributes;
    if ((attributes & 0x1F) == 0 || (attributes & 0x07) != 0) found.AddTail(base + walk.Entry().cFileName);
  }
  if (!recursive) return;
  for (VT_CDirectoryWalk walk(VT_JoinPath(directory, u"*")); walk.HasEntry(); walk.Next()) {
    if (IsSubdirectory(walk.Entry())) CollectFiles(base + walk.Entry().cFileName, pattern, recursive, found);
  }
}

bool EndsWithIgnoringCase(const CString& text, const char16_t* tail) {
  CString end = text.Right(static_cast<int>(std::u16string_view(tail).size()));
  return end.CompareNoCase(tail) == 0;
}

}  // namespace

void VT_CBackupFile::RemoveStaleFiles(const CObList* packets, LPCWSTR directory, LPCWSTR pattern, BOOL recursive) {
  CStringList found;
  CollectFiles(directory, pattern, recursive, found);
  int count = 0;
  for (POSITION p = packets != nullptr ? packets->GetHeadPosition() : nullptr; p != nullptr;) {
    auto* packet = dynamic_cast<VT_CBackupFile*>(packets->GetNext(p));
    if (packet == nullptr) continue;
    VT_RepairUmlauts(packet->m_strTarget);
    // Compared as the file system sees names: expanded, and ignoring case.
    CString target = ExpandedPacketPath(packet->m_strTarget);
    for (POSITION f = found.GetHeadPosition(); f != nullptr;) {
      POSITION here = f;
      if (found.GetNext(f).CompareNoCase(target) == 0) {
        found.RemoveAt(here);
        break;
      }
    }
    if (++count % 101 == 0) Pause(10);
  }
  RemoveListedFiles(found);
}

void RemoveStaleFilesOf(const CObList* packets, LPCWSTR directory, LPCWSTR pattern, BOOL recursive) {
  VT_CBackupFile helper;
  helper.RemoveStaleFiles(packets, directory, pattern, recursive);
}

BOOL UpdateChangedFlags(CObList* packets, WORD formatVersion) {
  for (POSITION p = packets != nullptr ? packets->GetHeadPosition() : nullptr; p != nullptr;) {
    auto* packet = dynamic_cast<VT_CBackupFile*>(packets->GetNext(p));
    if (packet == nullptr || packet->IsChanged()) continue;
    VT_RepairUmlauts(packet->m_strSource);
    VT_RepairUmlauts(packet->m_strTarget);
    packet->CheckChanged(formatVersion);
  }
  return TRUE;
}

BOOL CleanUpStaleProjectFiles(const CObList* packets) {
  if (packets == nullptr || packets->IsEmpty()) return FALSE;
  auto* first = dynamic_cast<VT_CBackupFile*>(packets->GetHead());
  if (first == nullptr) return FALSE;
  BOOL result = first->m_wAction == VT_CBackupFile::actionProject;
  CString path = first->m_strTarget;
  path.MakeUpper();
  CString directory;
  if (EndsWithIgnoringCase(path, u".INI")) {
    directory = path.Left(path.GetLength() - 4);
  } else {
    directory = VT_DirectoryPart(path);
    int colon = directory.Find(u':');
    if (colon >= 0) directory = directory.Mid(colon + 1);
  }
  directory += u"\\";
  CString names;
  for (POSITION p = packets->GetHeadPosition(); p != nullptr;) {
    auto* packet = dynamic_cast<VT_CBackupFile*>(packets->GetNext(p));
    if (packet == nullptr) continue;
    CString target = packet->m_strTarget;
    target.MakeUpper();
    if (target.Find(u".QMF") >= 0) names += target + u";";
  }
  for (VT_CDirectoryWalk walk(directory + u"*.QMF"); walk.HasEntry(); walk.Next()) {
    CString name = walk.Entry().cFileName;
    CString upper = name;
    upper.MakeUpper();
    if (names.Find(upper) >= 0) continue;
    DeleteFile(directory + name);
    DeleteFile(directory + name.Left(name.GetLength() - 3) + u"BLD");
  }
  return result;
}

BOOL CaptureTree(LPCWSTR source, LPCWSTR targetDirectory, CObList* packets, BOOL withContent, WORD action,
                 LPCWSTR arguments, LPCWSTR pattern, BOOL recursive, CRuntimeClass* packetClass) {
  CString expanded = ExpandedPacketPath(source);
  CFileStatus status;
  if (!CFile::GetStatus(expanded, status)) return FALSE;
  if ((status.m_attribute & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    VT_CBackupFile* packet = NewPacket(packetClass);
    packet->Capture(expanded, targetDirectory, withContent, action, arguments, &status);
    packets->AddTail(packet);
    return TRUE;
  }
  CString base = VT_JoinPath(expanded, CString());
  {
    VT_CDirectoryWalk walk(VT_JoinPath(expanded, pattern));
    if (!walk.HasEntry()) return FALSE;
    int count = 0;
    try {
      for (; walk.HasEntry(); walk.Next()) {
        const WIN32_FIND_DATA& entry = walk.Entry();
        if ((entry.dwFileAttributes & kEntryAttributes) != 0 && !EndsWithIgnoringCase(entry.cFileName, u".BLD")) {
          CFileStatus entryStatus = EntryStatus(base, entry);
          VT_CBackupFile* packet = NewPacket(packetClass);
          packet->Capture(entryStatus.m_szFullName, targetDirectory, withContent, 0, nullptr, &entryStatus);
          packets->AddTail(packet);
        }
        if (withContent) Pause(10);
        else if (++count % 101 == 0) Pause(1);
      }
    } catch (CFileException* e) {
      e->Delete();
      return FALSE;
    }
  }
  if (recursive) {
    CString target = targetDirectory != nullptr ? CString(targetDirectory) : CString();
    for (VT_CDirectoryWalk walk(VT_JoinPath(expanded, u"*")); walk.HasEntry(); walk.Next()) {
      if (!IsSubdirectory(walk.Entry())) continue;
      CString name = walk.Entry().cFileName;
      CaptureTree(base + name, VT_JoinPath(target, name), packets, withContent, action, arguments, pattern, recursive,
                  nullptr);
    }
  }
  return TRUE;
}

namespace vt_test {

int SetPacketPauseScale(int percent) { return g_pauseScale.exchange(percent); }

}  // namespace vt_test
