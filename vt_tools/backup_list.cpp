#include "vt_tools/backup_list.h"

#include <atomic>
#include <memory>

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

// The status of a directory entry, as the walk captures it: its full name
// cut to what the status holds (the walk opens the whole one).
CFileStatus EntryStatus(const CString& full, const WIN32_FIND_DATA& entry) {
  CFileStatus status;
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

// A directory of the tree; a link to one is not: a walk that entered it
// could leave the tree, or come back to where it was for ever.
bool IsSubdirectory(const WIN32_FIND_DATA& entry) {
  return (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY;
}

// Takes `target` out of `found`: the path written exactly the same, or else
// one that differs only in letter case (the first, as the device finds it).
void TakeOut(CStringList& found, const CString& target) {
  POSITION ignoringCase = nullptr;
  for (POSITION f = found.GetHeadPosition(); f != nullptr;) {
    POSITION here = f;
    const CString& path = found.GetNext(f);
    if (path == target) {
      found.RemoveAt(here);
      return;
    }
    if (ignoringCase == nullptr && path.CompareNoCase(target) == 0) ignoringCase = here;
  }
  if (ignoringCase != nullptr) found.RemoveAt(ignoringCase);
}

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
    // Compared as the file system sees names: expanded, and ignoring case
    // only where no name matches exactly.
    TakeOut(found, ExpandedPacketPath(packet->m_strTarget));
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

namespace {

enum class Walk { captured, nothingFound, failed };

// CaptureTree below its first step; `failed` when a file could not be read,
// which ends the walk, also from a subdirectory.
Walk CaptureDirectory(const CString& source, LPCWSTR targetDirectory, CObList* packets, BOOL withContent,
                      LPCWSTR pattern, BOOL recursive, CRuntimeClass* packetClass) {
  CString base = VT_JoinPath(source, CString());
  {
    VT_CDirectoryWalk walk(VT_JoinPath(source, pattern));
    if (!walk.HasEntry()) return Walk::nothingFound;
    int count = 0;
    try {
      for (; walk.HasEntry(); walk.Next()) {
        const WIN32_FIND_DATA& entry = walk.Entry();
        if ((entry.dwFileAttributes & kEntryAttributes) != 0 && !EndsWithIgnoringCase(entry.cFileName, u".BLD")) {
          CString full = base + entry.cFileName;
          CFileStatus entryStatus = EntryStatus(full, entry);
          std::unique_ptr<VT_CBackupFile> packet(NewPacket(packetClass));
          if (!packet->Capture(full, targetDirectory, withContent, 0, nullptr, &entryStatus)) return Walk::failed;
          packets->AddTail(packet.release());
        }
        if (withContent) Pause(10);
        else if (++count % 101 == 0) Pause(1);
      }
    } catch (CFileException* e) {
      e->Delete();
      return Walk::failed;
    }
  }
  if (recursive) {
    for (VT_CDirectoryWalk walk(VT_JoinPath(source, u"*")); walk.HasEntry(); walk.Next()) {
      if (!IsSubdirectory(walk.Entry())) continue;
      CString name = walk.Entry().cFileName;
      // Without a target directory the packets below have none either; an
      // empty one keeps their targets relative, as at the top.
      CString target;
      if (targetDirectory != nullptr) target = *targetDirectory == 0 ? name : VT_JoinPath(targetDirectory, name);
      if (CaptureDirectory(base + name, targetDirectory != nullptr ? target.GetString() : nullptr, packets,
                           withContent, pattern, recursive, nullptr) == Walk::failed) {
        return Walk::failed;
      }
    }
  }
  return Walk::captured;
}

}  // namespace

BOOL CaptureTree(LPCWSTR source, LPCWSTR targetDirectory, CObList* packets, BOOL withContent, WORD action,
                 LPCWSTR arguments, LPCWSTR pattern, BOOL recursive, CRuntimeClass* packetClass) {
  CString expanded = ExpandedPacketPath(source);
  CFileStatus status;
  if (!CFile::GetStatus(expanded, status)) return FALSE;
  if ((status.m_attribute & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // A source that cannot be read gives no packet that would restore an empty file.
    std::unique_ptr<VT_CBackupFile> packet(NewPacket(packetClass));
    if (!packet->Capture(expanded, targetDirectory, withContent, action, arguments, &status)) return FALSE;
    packets->AddTail(packet.release());
    return TRUE;
  }
  return CaptureDirectory(expanded, targetDirectory, packets, withContent, pattern, recursive, packetClass) ==
         Walk::captured;
}

namespace vt_test {

int SetPacketPauseScale(int percent) { return g_pauseScale.exchange(percent); }

}  // namespace vt_test
