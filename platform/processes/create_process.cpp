// CreateProcess: the device's command-line rules, then a direct start of the
// program (posix_spawn, no shell), watched through a pidfd.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/winerror.h"
#include "platform/files/module_path.h"
#include "platform/files/paths.h"
#include "platform/processes/command_line.h"
#include "platform/processes/process_object.h"
#include "platform/processes/processes.h"

extern char** environ;

namespace {

bool HasDirectory(const std::u16string& name) { return name.find_first_of(u"\\/") != std::u16string::npos; }

bool HasExtension(const std::u16string& name) {
  size_t dot = name.rfind(u'.');
  size_t sep = name.find_last_of(u"\\/");
  return dot != std::u16string::npos && (sep == std::u16string::npos || dot > sep);
}

bool IsFile(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The device path of the file a program name names, or empty. A bare name
// lives in the program's directory; a name without an extension may also
// mean the same name with ".exe".
std::u16string ResolveProgram(const std::u16string& name) {
  if (name.empty()) return std::u16string();
  std::u16string full = HasDirectory(name) ? name : GetProgramDirectory().str() + name;
  if (IsFile(DevicePathToHost(full.c_str()))) return full;
  if (!HasExtension(name)) {
    std::u16string withExe = full + u".exe";
    if (IsFile(DevicePathToHost(withExe.c_str()))) return withExe;
  }
  return std::u16string();
}

DWORD ErrorOfSpawn(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case EISDIR:
      return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// A started program that cannot be tracked would run unwatched and never be
// reaped, and a caller told of the failure might start it again: it is ended
// before it can matter. It is ours and not yet reaped, so its id is still its own.
void EndUntracked(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID, LPCWSTR, LPSTARTUPINFO, LPPROCESS_INFORMATION processInformation) {
  std::u16string line = commandLine != nullptr ? std::u16string(commandLine) : std::u16string();
  if (line.size() > DEVICE_PROCESS_LINE_LIMIT) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  processes::SplitCommandLine split;
  if (applicationName != nullptr && *applicationName != 0) {
    // The application name is the program; the whole line is the arguments,
    // its first token standing for the program itself.
    split.program = ResolveProgram(applicationName);
    if (split.program.empty()) split.program = applicationName;
    std::vector<std::u16string> all = processes::SplitArguments(line);
    if (!all.empty()) all.erase(all.begin());
    split.arguments = std::move(all);
  } else {
    split = processes::Split(line, ResolveProgram);
  }
  if (split.program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string device = ResolveProgram(split.program);
  if (device.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string host = DevicePathToHost(device.c_str());
  // Starting a program changes no file: one that may not be run is refused.
  if (access(host.c_str(), X_OK) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }

  std::vector<std::string> args{host};
  for (const auto& a : split.arguments) args.push_back(WideToUtf8(a));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    SetLastError(ErrorOfSpawn(rc));
    return FALSE;
  }
  // The child is ours and not yet reaped, so its id cannot be reused here.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    DWORD error = errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_GEN_FAILURE;
    EndUntracked(pid);
    SetLastError(error);
    return FALSE;
  }
  std::shared_ptr<processes::ProcessObject> process;
  try {
    process = std::make_shared<processes::ProcessObject>(pid, pidfd, PROCESS_ALL_ACCESS | SYNCHRONIZE, true);
  } catch (const std::exception&) {
    // No watcher could be set up (no memory, no thread).
    EndUntracked(pid);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  HANDLE processHandle = InsertKernelObject(process);
  HANDLE threadHandle = InsertKernelObject(std::make_shared<processes::ProcessThreadObject>(process));
  if (processInformation != nullptr) {
    processInformation->hProcess = processHandle;
    processInformation->hThread = threadHandle;
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    // The host's main thread carries the process's id.
    processInformation->dwThreadId = static_cast<DWORD>(pid);
  } else {
    CloseHandle(processHandle);
    CloseHandle(threadHandle);
  }
  return TRUE;
}
