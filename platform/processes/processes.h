// Processes of the device platform on the host: started from a device-style
// command line without any shell, with process and thread handles that the
// kernel handle table and WaitForSingleObject know, exit codes, opening by id
// with access checks, and forced termination.
//
// Process ids are the host's. A process of another user cannot be opened
// (ERROR_ACCESS_DENIED) unless the caller is the superuser. Not implemented:
// environments and current directories passed to CreateProcess (the child
// inherits the caller's), creation flags, handle inheritance, priorities.
#pragma once

#include "platform/base/handles.h"
#include "platform/base/wintypes.h"

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define SYNCHRONIZE 0x00100000u
#define PROCESS_ALL_ACCESS 0x001F0FFFu

// The command-line buffer of the device: 259 characters and the terminator.
#define DEVICE_COMMAND_LINE_LIMIT 259
// The longest command line CreateProcess takes; a longer one fails with
// ERROR_FILENAME_EXCED_RANGE.
#define DEVICE_PROCESS_LINE_LIMIT 32767

// The device's start-up information is 68 bytes; only its size is read here.
struct STARTUPINFO {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFO* LPSTARTUPINFO;
// What the device's 32-bit structure measures; callers set cb to it.
#define DEVICE_STARTUPINFO_SIZE 68u

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// Starts the program that `commandLine` names (or `applicationName` when it
// is given) with the rest of the line as its arguments. A bare program name
// is looked for in the program's directory. The thread handle stands for the
// new process's main thread and is signalled with the process.
// Fails with ERROR_FILE_NOT_FOUND for a missing program, ERROR_ACCESS_DENIED
// for one that may not be run, ERROR_BAD_EXE_FORMAT for one that is not a
// program, ERROR_INVALID_PARAMETER for a null or empty line.
BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);

// A handle to process `processId` with `access`. ERROR_INVALID_PARAMETER when
// no such process exists, ERROR_ACCESS_DENIED for another user's process.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// Ends the process at once; its exit code becomes `exitCode`. Needs
// PROCESS_TERMINATE access.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// STILL_ACTIVE while it runs. A process this one did not start reports the
// code it was terminated with here, else 0.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
DWORD GetProcessId(HANDLE process);

DWORD GetCurrentProcessId();
// A pseudo handle meaning "the calling process".
HANDLE GetCurrentProcess();
