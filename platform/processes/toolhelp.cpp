/*
 * Takes a copy of the process list, of one process's mapped files, or of both, and hands it out
 * entry by entry through a kernel handle. CreateToolhelp32Snapshot fills a Snapshot before
 * inserting it in the handle table, so filling needs no lock. The First and Next functions all run
 * through the Next template, which finds the snapshot from its handle and picks list and cursor by
 * entry type, so walking processes leaves the module position alone.
 */
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/files/paths.h"
#include "platform/processes/proc_files.h"
#include "platform/processes/processes.h"
#include "platform/processes/tlhelp32.h"

namespace {

// Never signalled; holds the entries copied out at snapshot time.
class Snapshot : public KernelObject {
 public:
  bool IsSignaled() const override { return false; }
  // Guards the two cursors, which threads sharing a handle could otherwise advance at once; the
  // lists stay fixed once the handle exists.
  std::mutex mutex;
  std::vector<PROCESSENTRY32> processes;
  std::vector<MODULEENTRY32> modules;
  size_t nextProcess = 0;
  size_t nextModule = 0;
};

// Cuts text that doesn't fit and still ends it with a zero: a 300-unit name in the 256-unit
// szModule keeps its first 255.
template <size_t N>
void CopyText(WCHAR (&target)[N], const std::u16string& text) {
  size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, target);
  target[n] = 0;
}

// The device's base priorities around "normal" (8), from the host's niceness.
LONG BasePriority(long nice) {
  // Tested from the lowest niceness up, so each line needs only its upper bound: -10 gives 13, -9
  // gives 10, 9 gives 6 and 10 gives 4.
  if (nice <= -10) return 13;
  if (nice < 0) return 10;
  if (nice == 0) return 8;
  if (nice < 10) return 6;
  return 4;
}

void TakeProcesses(Snapshot& s) {
  for (pid_t pid : processes::AllProcessIds()) {
    processes::ProcStat stat;
    if (!processes::ReadProcStat(pid, &stat)) continue;  // ended meanwhile
    PROCESSENTRY32 e{};
    e.dwSize = sizeof e;
    e.th32ProcessID = static_cast<DWORD>(pid);
    e.th32ParentProcessID = static_cast<DWORD>(stat.parent);
    e.cntThreads = static_cast<DWORD>(stat.threads);
    e.pcPriClassBase = BasePriority(stat.nice);
    CopyText(e.szExeFile, Utf8ToWide(processes::ProcessExecutableName(pid)));
    s.processes.push_back(e);
  }
}

bool TakeModules(Snapshot& s, pid_t pid) {
  bool gone = false;
  if (!processes::MayOpenProcess(pid, &gone)) {
    SetLastError(gone ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return false;
  }
  std::vector<processes::MappedFile> files;
  if (!processes::ReadMappedFiles(pid, &files)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // The program first, as the device lists it.
  std::string exe = processes::ProcessExecutable(pid);
  // Stable, so the other files keep the order they were read in.
  std::stable_partition(files.begin(), files.end(), [&](const processes::MappedFile& f) { return f.path == exe; });
  DWORD id = 1;
  for (const auto& f : files) {
    MODULEENTRY32 e{};
    e.dwSize = sizeof e;
    e.th32ModuleID = id++;
    e.th32ProcessID = static_cast<DWORD>(pid);
    e.GlblcntUsage = e.ProccntUsage = 1;
    e.modBaseAddr = reinterpret_cast<BYTE*>(static_cast<uintptr_t>(f.base));
    // Caps the size at 32 bits: a 5 GiB span reports 0xFFFFFFFF, where a plain cast would wrap to
    // 1 GiB.
    e.modBaseSize = static_cast<DWORD>(std::min<unsigned long long>(f.end - f.base, 0xFFFFFFFFull));
    // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name.
    CopyText(e.szModule, Utf8ToWide(f.path.substr(f.path.find_last_of('/') + 1)));
    CopyText(e.szExePath, HostPathToDevice(f.path).str());
    s.modules.push_back(e);
  }
  return true;
}

std::shared_ptr<Snapshot> Find(HANDLE handle) {
  auto s = LookupKernelObjectAs<Snapshot>(handle);
  if (s == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return s;
}

template <class Entry>
BOOL Next(HANDLE handle, Entry* entry, bool first) {
  auto s = Find(handle);
  if (s == nullptr) return FALSE;
  if (entry == nullptr || entry->dwSize < sizeof(Entry)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(s->mutex);
  std::vector<Entry>* list;
  size_t* cursor;
  if constexpr (std::is_same_v<Entry, PROCESSENTRY32>) {
    list = &s->processes;
    cursor = &s->nextProcess;
  } else {
    list = &s->modules;
    cursor = &s->nextModule;
  }
  if (first) *cursor = 0;
  if (*cursor >= list->size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  // Copying the entry overwrites dwSize with the structure's size, so the caller's own, possibly
  // larger, value is put back.
  DWORD size = entry->dwSize;
  *entry = (*list)[(*cursor)++];
  entry->dwSize = size;
  return TRUE;
}

}  // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
  if ((flags & (TH32CS_SNAPPROCESS | TH32CS_SNAPMODULE)) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto s = std::make_shared<Snapshot>();
  if ((flags & TH32CS_SNAPPROCESS) != 0) TakeProcesses(*s);
  if ((flags & TH32CS_SNAPMODULE) != 0) {
    // Id 0 stands for the calling process.
    pid_t pid = processId == 0 ? getpid() : static_cast<pid_t>(processId);
    if (!TakeModules(*s, pid)) return INVALID_HANDLE_VALUE;
  }
  return InsertKernelObject(s);
}

BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry) { return Next(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) { return Next(snapshot, entry, false); }
BOOL Module32First(HANDLE snapshot, LPMODULEENTRY32 entry) { return Next(snapshot, entry, true); }
BOOL Module32Next(HANDLE snapshot, LPMODULEENTRY32 entry) { return Next(snapshot, entry, false); }
