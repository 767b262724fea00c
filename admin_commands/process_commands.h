// The process commands: CAF_GetAllProcesses lists the running processes (and
// finds another instance of a program), CAF_CreateProcess starts a program,
// CAF_TerminateProcess ends a process, politely through its windows first.
// CProcessItem describes one running process; lists of them travel as
// VT_COwningList<CProcessItem>.
#pragma once

#include "admin_commands/admin_function_client.h"
#include "platform/base/cstring.h"
#include "platform/objects/carchive.h"
#include "platform/objects/cobject.h"
#include "serialization/owning_list.h"

class CProcessItem : public CObject {
  DECLARE_SERIAL(CProcessItem)
 public:
  static constexpr WORD kClassVersion = 1;

  CProcessItem() = default;
  CProcessItem(const CProcessItem& other);
  CProcessItem& operator=(const CProcessItem& other);
  ~CProcessItem() override = default;

  // Its own version header, then the seven fields in declaration order.
  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;
  virtual void CopyFrom(const CProcessItem& other);

  CString m_strExeName;
  // Full path of the process's module named like the executable; empty when none.
  CString m_strModulePath;
  DWORD m_dwProcessID = 0;
  DWORD m_dwParentProcessID = 0;
  DWORD m_dwThreadCount = 0;
  LONG m_lBasePriority = 0;
  // Carried for the service; never filled by this program.
  CString m_strAdditionalText;
};

using CProcessList = VT_COwningList<CProcessItem>;

class CAF_GetAllProcesses : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_GetAllProcesses)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_GetAllProcesses();
  CAF_GetAllProcesses(const CAF_GetAllProcesses& other);
  CAF_GetAllProcesses& operator=(const CAF_GetAllProcesses& other);
  ~CAF_GetAllProcesses() override = default;

  // Wire order: result (1 byte), then the list; loading clears the list first.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  // A snapshot of every process the caller may query, each with the path of
  // its module named like its executable.
  void Execute() override;

  // The caller's list receives copies of the items.
  virtual BOOL GetAllProcesses(CProcessList& list);
  // Whether a process other than the caller runs `exeName` (letter case
  // ignored); on TRUE `item` receives a copy of its item.
  virtual BOOL FindProcess(LPCWSTR exeName, CProcessItem& item);
  virtual void Reset();

  CProcessList m_ProcessList;
  BOOL m_bResult = FALSE;
};

class CAF_CreateProcess : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_CreateProcess)
 public:
  static constexpr WORD kClassVersion = 1;
  enum : LONG { kStarted = 0, kNotDelivered = 1, kStartFailed = 2, kStillRunning = 3 };

  CAF_CreateProcess() = default;
  CAF_CreateProcess(const CAF_CreateProcess& other);
  CAF_CreateProcess& operator=(const CAF_CreateProcess& other);
  ~CAF_CreateProcess() override = default;

  // Wire order: program, second text, wait for end (1 byte), status.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  // Starts the program line (at most 259 characters; a longer one is refused
  // and nothing runs). Status 0 started (and, when waiting, ended in time),
  // 2 not started, 3 still running after the wait.
  void Execute() override;

  virtual LONG CreateProcess(LPCWSTR program, LPCWSTR secondText, BOOL waitForEnd);
  virtual void Reset();

  CString m_strProgram;
  // Carried for the service; not used here.
  CString m_strSecondText;
  BOOL m_bWaitForEnd = FALSE;
  LONG m_lStatus = 0;
};

class CAF_TerminateProcess : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_TerminateProcess)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_TerminateProcess() = default;
  CAF_TerminateProcess(const CAF_TerminateProcess& other);
  CAF_TerminateProcess& operator=(const CAF_TerminateProcess& other);
  ~CAF_TerminateProcess() override = default;

  // Wire order: text, process id, exit code, result.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  // Forced termination, then a wait for the end. Result 1 when the process
  // does not exist or ended; 0 when it still runs or may not be opened.
  void Execute() override;

  // Asks the process's windows to close (WM_CLOSE) and, when that does not
  // end it in time, sends the command.
  virtual LONG TerminateProcess(DWORD processId, LONG exitCode);
  virtual void Reset();

  // Carried for the service; never set by the entry operation.
  CString m_strText;
  LONG m_lResult = 0;
  DWORD m_dwProcessID = 0;
  LONG m_lExitCode = 0;

 private:
  bool ClosePolitely();
};
