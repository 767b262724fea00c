/*
 * Hands out table handles for shared libraries opened with dlopen and finds their exports with
 * dlsym. LoadLibrary maps the device name to a host path, then counts another reference on the
 * entry with that path or adds a new one. FreeLibrary takes a reference away, and GetProcAddress
 * resolves the handle before it searches the library. One mutex guards the shared table, and
 * failures return null or FALSE with the reason in SetLastError.
 */
#include "platform/modules/libloader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/winerror.h"
#include "platform/files/module_path.h"
#include "platform/files/paths.h"

namespace {

struct Module {
  void* library = nullptr;
  std::string hostPath;
  int references = 0;
};

struct Table {
  std::mutex mutex;
  std::map<uintptr_t, Module> modules;
  // Starts above zero, so a handle is not mistaken for a failed load. The first library gets
  // 0x10000, the next 0x10004; freed values are not reused, so a stale handle finds no entry.
  uintptr_t next = 0x10000;
};

Table& T() {
  static Table* t = new Table;  // libraries stay mapped until the process ends
  return *t;
}

bool HasDirectory(const CString& name) {
  for (int i = 0; i < name.GetLength(); ++i)
    if (name[i] == u'\\' || name[i] == u'/') return true;
  return false;
}

}  // namespace

HMODULE LoadLibrary(LPCWSTR fileName) {
  if (fileName == nullptr || *fileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CString name(fileName);
  CString devicePath = HasDirectory(name) ? name : GetProgramDirectory() + name;
  std::string host = DevicePathToHost(devicePath);
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Held across the search, dlopen and the insert, so two threads loading the same file cannot
  // both add an entry.
  std::lock_guard<std::mutex> lock(T().mutex);
  for (auto& [handle, module] : T().modules) {
    if (module.hostPath == host) {
      ++module.references;
      return reinterpret_cast<HMODULE>(handle);
    }
  }
  // Every symbol resolved now: a library that cannot run fails here, not later.
  void* library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  uintptr_t handle = T().next;
  T().next += 4;
  T().modules[handle] = Module{library, host, 1};
  return reinterpret_cast<HMODULE>(handle);
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> lock(T().mutex);
  auto it = T().modules.find(reinterpret_cast<uintptr_t>(module));
  if (it == T().modules.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--it->second.references == 0) {
    dlclose(it->second.library);
    T().modules.erase(it);
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
  void* library = nullptr;
  {
    // The lock covers just the lookup, so the caller must keep its reference while it uses the
    // module or an export.
    std::lock_guard<std::mutex> lock(T().mutex);
    auto it = T().modules.find(reinterpret_cast<uintptr_t>(module));
    if (it != T().modules.end()) library = it->second.library;
  }
  if (library == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (procName == nullptr || *procName == 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = dlsym(library, procName);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

FARPROC GetProcAddress(HMODULE module, LPCWSTR procName) {
  // A null name stays null, so the narrow overload rejects it like an empty one.
  std::string narrow = procName != nullptr ? WideToUtf8(procName) : std::string();
  return GetProcAddress(module, procName != nullptr ? narrow.c_str() : nullptr);
}
