/*
 * Lists, starts and ends processes as commands. An entry operation stores its inputs in the
 * fields, calls Send, which runs Execute, and reads the outcome back from the fields. The listing
 * joins one process snapshot with a module snapshot for each listed process, and the search by
 * name works on a copy of that listing. Ending a process posts close messages to its windows first
 * and falls back to the forced Execute only when that does not end it in time.
 */
#include "admin_commands/process_commands.h"

#include <algorithm>
#include <vector>

#include "admin_commands/admin_function_client.h"
#include "admin_commands/process_launch.h"
#include "platform/base/systime.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/processes/processes.h"
#include "platform/processes/tlhelp32.h"
#include "platform/windows/winuser.h"

IMPLEMENT_SERIAL(CProcessItem, CObject, 0)
IMPLEMENT_SERIAL(CAF_GetAllProcesses, CAdminFunctionClient, 0)
IMPLEMENT_SERIAL(CAF_CreateProcess, CAdminFunctionClient, 0)
IMPLEMENT_SERIAL(CAF_TerminateProcess, CAdminFunctionClient, 0)

CProcessItem::CProcessItem(const CProcessItem& other) : CObject() { CopyFrom(other); }

CProcessItem& CProcessItem::operator=(const CProcessItem& other) {
  CopyFrom(other);
  return *this;
}

// One list of calls serves both directions, so the order here is the stream format: moving a line
// would misread streams stored before the change.
void CProcessItem::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeField(ar, m_strExeName);
  SerializeField(ar, m_strModulePath);
  SerializeField(ar, m_dwProcessID);
  SerializeField(ar, m_dwParentProcessID);
  SerializeField(ar, m_dwThreadCount);
  SerializeField(ar, m_lBasePriority);
  SerializeField(ar, m_strAdditionalText);
}

void CProcessItem::AssertValid() const { CObject::AssertValid(); }

void CProcessItem::Dump(CDumpContext& dc) const {
  CObject::Dump(dc);
  // The widening keeps ids above 2147483647 positive in the output.
  dc << u"  process " << static_cast<long long>(m_dwProcessID) << u" " << m_strExeName.GetString() << u"\n";
}

void CProcessItem::CopyFrom(const CProcessItem& other) {
  if (&other == this) return;
  m_strExeName = other.m_strExeName;
  m_strModulePath = other.m_strModulePath;
  m_dwProcessID = other.m_dwProcessID;
  m_dwParentProcessID = other.m_dwParentProcessID;
  m_dwThreadCount = other.m_dwThreadCount;
  m_lBasePriority = other.m_lBasePriority;
  m_strAdditionalText = other.m_strAdditionalText;
}

// ---- CAF_GetAllProcesses

namespace {

// The full path of `processId`'s module whose name begins with `exeName`
// (letter case ignored, as the device's file names), or empty.
CString FindModulePath(DWORD processId, const CString& exeName) {
  // An empty name would match the first module, because a prefix of length 0 equals it.
  if (exeName.IsEmpty()) return CString();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return CString();
  CString path;
  MODULEENTRY32 entry{};
  // Module32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
    // Only as many characters as exeName has are compared, so a shortened name still finds its
    // module: "server.ex" matches "server.exe". The first match in snapshot order wins.
    if (CString(entry.szModule).Left(exeName.GetLength()).CompareNoCase(exeName) == 0) {
      path = entry.szExePath;
      break;
    }
  }
  CloseHandle(snapshot);
  return path;
}

}  // namespace

CAF_GetAllProcesses::CAF_GetAllProcesses() : m_ProcessList(TRUE, 10, nullptr) {}

// Delegates to the default constructor, so the list has its constructor arguments before CopyFrom
// assigns to it.
CAF_GetAllProcesses::CAF_GetAllProcesses(const CAF_GetAllProcesses& other) : CAF_GetAllProcesses() {
  CopyFrom(other);
}

CAF_GetAllProcesses& CAF_GetAllProcesses::operator=(const CAF_GetAllProcesses& other) {
  CopyFrom(other);
  return *this;
}

void CAF_GetAllProcesses::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  if (ar.IsLoading()) m_ProcessList.Clear();
  SerializeFlag(ar, m_bResult);
  m_ProcessList.Serialize(ar);
}

void CAF_GetAllProcesses::CopyFrom(const CAdminFunctionClient& other) {
  // The kind check is what permits the static_cast below. A command of another class leaves this
  // one unchanged.
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_GetAllProcesses))) return;
  const auto& o = static_cast<const CAF_GetAllProcesses&>(other);
  m_ProcessList = o.m_ProcessList;
  m_bResult = o.m_bResult;
}

void CAF_GetAllProcesses::Execute() {
  // Set first, so both early returns report failure. They leave different lists: without a
  // snapshot the earlier items stay, while without a first entry the list is already empty.
  m_bResult = FALSE;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  m_ProcessList.Clear();
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  if (!Process32First(snapshot, &entry)) {
    CloseHandle(snapshot);
    return;
  }
  do {
    // Id 0 is the system idle process. OpenProcess refuses it with an error other than access
    // denied, so the test below would let it into the list. In a do-while, continue goes to the
    // Process32Next condition, so a skipped entry still moves the walk on.
    if (entry.th32ProcessID == 0) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID);
    // Processes that refuse the query stay out; those that vanished meanwhile are still listed.
    if (process == nullptr && GetLastError() == ERROR_ACCESS_DENIED) continue;
    auto* item = new CProcessItem;
    item->m_dwProcessID = entry.th32ProcessID;
    item->m_dwParentProcessID = entry.th32ParentProcessID;
    item->m_lBasePriority = entry.pcPriClassBase;
    item->m_dwThreadCount = entry.cntThreads;
    item->m_strExeName = entry.szExeFile;
    // The path is empty when the module snapshot fails, for instance because the process has
    // ended; the item is listed all the same.
    item->m_strModulePath = FindModulePath(entry.th32ProcessID, item->m_strExeName);
    m_ProcessList.AddTail(item);
    if (process != nullptr) CloseHandle(process);
  } while (Process32Next(snapshot, &entry));
  m_bResult = TRUE;
  CloseHandle(snapshot);
}

// The list is copied whatever the result, so after FALSE the caller may hold an earlier or an
// empty list and must test the result first.
BOOL CAF_GetAllProcesses::GetAllProcesses(CProcessList& list) {
  Send(0);
  list = m_ProcessList;
  return m_bResult;
}

BOOL CAF_GetAllProcesses::FindProcess(LPCWSTR exeName, CProcessItem& item) {
  CProcessList all(TRUE, 10, nullptr);
  if (!GetAllProcesses(all)) return FALSE;
  CString wanted(exeName);
  wanted.MakeUpper();
  DWORD self = GetCurrentProcessId();
  // GetNext also moves p on, so the continue below needs no step of its own.
  for (POSITION p = all.GetHeadPosition(); p != nullptr;) {
    CProcessItem* candidate = all.GetNext(p);
    CString name = candidate->m_strExeName;
    name.MakeUpper();
    // The whole name must match here, unlike the prefix match for modules. Skipping the caller's
    // own id lets a program look for another instance of itself: process 40 asking for its own
    // name, with entries 40 and 52, gets 52.
    if (name != wanted || candidate->m_dwProcessID == self) continue;
    item = *candidate;
    return TRUE;
  }
  return FALSE;
}

void CAF_GetAllProcesses::Reset() {}

// ---- CAF_CreateProcess

CAF_CreateProcess::CAF_CreateProcess(const CAF_CreateProcess& other) : CAdminFunctionClient() { CopyFrom(other); }

CAF_CreateProcess& CAF_CreateProcess::operator=(const CAF_CreateProcess& other) {
  CopyFrom(other);
  return *this;
}

void CAF_CreateProcess::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeField(ar, m_strProgram);
  SerializeField(ar, m_strSecondText);
  SerializeFlag(ar, m_bWaitForEnd);
  SerializeField(ar, m_lStatus);
}

void CAF_CreateProcess::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_CreateProcess))) return;
  const auto& o = static_cast<const CAF_CreateProcess&>(other);
  m_strProgram = o.m_strProgram;
  m_strSecondText = o.m_strSecondText;
  m_bWaitForEnd = o.m_bWaitForEnd;
  m_lStatus = o.m_lStatus;
}

void CAF_CreateProcess::Execute() {
  // A reused or loaded command must not report an earlier failure after a good start.
  m_lStatus = kStarted;
  PROCESS_INFORMATION info{};
  // After a failed start there are no handles to close, hence the direct return.
  if (!StartCommandLine(m_strProgram, &info)) {
    m_lStatus = kStartFailed;
    return;
  }
  // With the default wait of 20000 ms, a program that ends after 5 seconds gives status 0; one
  // that runs longer gives 3 and is left running. Its exit code is not read, so 0 says nothing
  // about its success.
  if (m_bWaitForEnd) {
    if (WaitForSingleObject(info.hProcess, ProcessEndWaitMilliseconds()) != WAIT_OBJECT_0) m_lStatus = kStillRunning;
  } else {
    // Nothing is checked after the pause: the status stays kStarted even if the program has
    // already ended.
    Sleep(ProcessStartPauseMilliseconds());
  }
  // Closing the handles does not end the process; it only gives up this side's references.
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
}

LONG CAF_CreateProcess::CreateProcess(LPCWSTR program, LPCWSTR secondText, BOOL waitForEnd) {
  m_strProgram = program;
  m_strSecondText = secondText;
  m_bWaitForEnd = waitForEnd;
  // Status 1 is set here and not in Execute. The base Send returns TRUE, so it takes an overriding
  // Send to produce it.
  if (!Send(0)) m_lStatus = kNotDelivered;
  return m_lStatus;
}

void CAF_CreateProcess::Reset() {}

// ---- CAF_TerminateProcess

CAF_TerminateProcess::CAF_TerminateProcess(const CAF_TerminateProcess& other) : CAdminFunctionClient() {
  CopyFrom(other);
}

CAF_TerminateProcess& CAF_TerminateProcess::operator=(const CAF_TerminateProcess& other) {
  CopyFrom(other);
  return *this;
}

void CAF_TerminateProcess::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeField(ar, m_strText);
  SerializeField(ar, m_dwProcessID);
  SerializeField(ar, m_lExitCode);
  SerializeField(ar, m_lResult);
}

void CAF_TerminateProcess::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_TerminateProcess))) return;
  const auto& o = static_cast<const CAF_TerminateProcess&>(other);
  m_strText = o.m_strText;
  m_lResult = o.m_lResult;
  m_dwProcessID = o.m_dwProcessID;
  m_lExitCode = o.m_lExitCode;
}

void CAF_TerminateProcess::Execute() {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, m_dwProcessID);
  // The global scope operator reaches the platform function, which the member of the same name
  // would hide. The cast keeps the bits: exit code -1 arrives as 4294967295.
  if (process != nullptr) {
    ::TerminateProcess(process, static_cast<UINT>(m_lExitCode));
    CloseHandle(process);
  }
  // Opened again with the right to wait only, so the result depends on whether the process is
  // gone, even if the first open was refused. The wait is needed because termination may still be
  // under way when the platform call returns.
  process = OpenProcess(SYNCHRONIZE, FALSE, m_dwProcessID);
  if (process == nullptr) {
    // Only a process that is not there is gone; one we may not open still runs.
    m_lResult = GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
    return;
  }
  m_lResult = WaitForSingleObject(process, ProcessEndWaitMilliseconds()) == WAIT_OBJECT_0 ? 1 : 0;
  CloseHandle(process);
}

bool CAF_TerminateProcess::ClosePolitely() {
  // The handle is taken before any message is posted, so the wait concerns this very process even
  // if it ends at once and its id is used again. If it cannot be opened, false hands the decision
  // to Execute, which reports 1 for a process that does not exist.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, m_dwProcessID);
  if (process == nullptr) return false;
  struct Search {
    DWORD processId;
    int posted;
  } search{m_dwProcessID, 0};
  // The callback must convert to a plain function pointer and so cannot capture; its state travels
  // through the LPARAM. EnumWindows returns only after the last callback, so the local struct
  // lives long enough.
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s->processId) {
          // Posting does not wait for the window to handle the message, so a window that hangs
          // cannot hold up the enumeration.
          PostMessage(hwnd, WM_CLOSE, 0, 0);
          ++s->posted;
        }
        // TRUE continues the enumeration, so further windows of the same process are reached too.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  // Without a window the wait is skipped, and a windowless process goes straight to forced
  // termination instead of costing 20 seconds.
  bool closed = search.posted > 0 && WaitForSingleObject(process, ProcessEndWaitMilliseconds()) == WAIT_OBJECT_0;
  CloseHandle(process);
  return closed;
}

LONG CAF_TerminateProcess::TerminateProcess(DWORD processId, LONG exitCode) {
  m_dwProcessID = processId;
  m_lExitCode = exitCode;
  // After a polite close Execute does not run, so exitCode is not applied and the process ends
  // with its own code. With the default waits the worst case is 20 seconds here and 20 more in
  // Execute.
  if (ClosePolitely()) {
    m_lResult = 1;
  } else {
    Send(0);
  }
  return m_lResult;
}

void CAF_TerminateProcess::Reset() {}
