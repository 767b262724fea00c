// Tool-help snapshots: the running processes, and the modules (the program
// and the shared libraries it has mapped) of one process, read from the
// host's /proc when the snapshot is taken.
//
// A module snapshot of a process the caller may not open fails with
// ERROR_ACCESS_DENIED, of a missing one with ERROR_INVALID_PARAMETER. Heap and
// thread snapshots are not implemented.
#pragma once

#include "platform/base/handles.h"
#include "platform/base/wintypes.h"

#define TH32CS_SNAPPROCESS 0x00000002u
#define TH32CS_SNAPMODULE 0x00000008u
#define MAX_MODULE_NAME32 255

struct PROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  DWORD th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  // The device's base priority of the process's threads: 8 normal, higher
  // numbers run first (taken from the host's niceness).
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];  // file name of the executable
  DWORD th32MemoryBase;
  DWORD th32AccessKey;
};
typedef PROCESSENTRY32* LPPROCESSENTRY32;

struct MODULEENTRY32 {
  DWORD dwSize;
  DWORD th32ModuleID;
  DWORD th32ProcessID;
  DWORD GlblcntUsage;
  DWORD ProccntUsage;
  BYTE* modBaseAddr;
  DWORD modBaseSize;
  HMODULE hModule;
  WCHAR szModule[MAX_MODULE_NAME32 + 1];  // file name
  WCHAR szExePath[MAX_PATH];              // full device path
  DWORD dwFlags;
};
typedef MODULEENTRY32* LPMODULEENTRY32;

// INVALID_HANDLE_VALUE on failure. The snapshot is closed with CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// False with ERROR_NO_MORE_FILES after the last entry; ERROR_INVALID_PARAMETER
// when dwSize is smaller than the structure.
BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Module32First(HANDLE snapshot, LPMODULEENTRY32 entry);
BOOL Module32Next(HANDLE snapshot, LPMODULEENTRY32 entry);
