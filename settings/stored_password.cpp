/*
 * Tells an empty password from a set one by encoding an empty text and comparing the result with
 * the stored bytes, which are wiped before release.
 */
#include "settings/stored_password.h"

#include <cstdlib>
#include <cstring>

#include "password/password_encoding.h"
#include "platform/base/secure_zero.h"
#include "settings/registry_read.h"
#include "settings/vnc_server_settings.h"

StoredPassword StoredPasswordState(LPCWSTR valueName) {
  DWORD type = 0;
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!RegistryReadValue(HKEY_LOCAL_MACHINE, kVncServerKeyPath, valueName, &type, &data, &size))
    return StoredPassword::kUnset;
  CString none;
  char empty[PASSWORD_FIELD_SIZE];
  EncodePassword(none, empty);
  // The size test comes before memcmp, which would otherwise read past a shorter value.
  bool isEmpty = type == REG_BINARY && size == 8 && std::memcmp(data, empty, 8) == 0;
  SecureZeroMemory(data, size);
  free(data);
  return isEmpty ? StoredPassword::kEmpty : StoredPassword::kSet;
}
