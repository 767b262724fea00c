/*
 * Queries the value's size, then allocates and reads it, closing the key on every path after a
 * successful open and handing over the buffer only on success.
 */
#include "settings/registry_read.h"

#include <cstdlib>

BOOL RegistryReadValue(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, DWORD* type, BYTE** data,
                       DWORD* size) {
  *type = REGISTRY_READ_OPEN_FAILED;
  *data = nullptr;
  if (size != nullptr) *size = 0;

  HKEY key = nullptr;
  if (RegOpenKeyEx(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;

  DWORD valueSize = 0;
  if (RegQueryValueEx(key, valueName, nullptr, type, nullptr, &valueSize) != ERROR_SUCCESS ||
      valueSize == 0) {
    // An empty value counts as absent, and is reported like one.
    *type = REGISTRY_READ_QUERY_FAILED;
    RegCloseKey(key);
    return FALSE;
  }

  BYTE* buffer = static_cast<BYTE*>(std::malloc(static_cast<size_t>(valueSize) + 2));
  if (buffer == nullptr) {
    *type = REGISTRY_READ_NO_MEMORY;
    RegCloseKey(key);
    return FALSE;
  }

  // valueSize goes in as the capacity, without the two spare bytes, and comes back as the size
  // read; a value that has grown since the first query fails here.
  if (RegQueryValueEx(key, valueName, nullptr, type, buffer, &valueSize) != ERROR_SUCCESS) {
    *type = REGISTRY_READ_QUERY_FAILED;
    std::free(buffer);
    RegCloseKey(key);
    return FALSE;
  }

  *data = buffer;
  if (size != nullptr) *size = valueSize;
  RegCloseKey(key);
  return TRUE;
}
