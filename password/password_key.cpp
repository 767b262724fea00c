#include "password/password_key.h"

#include "platform/registry/winreg.h"

const WCHAR kPasswordKeyPath[] = u"Software\\Veltrona\\kalVNCCfg";
const WCHAR kPasswordKeyValueName[] = u"PasswordKey";

namespace {

bool ReadOverride(BYTE (&key)[PASSWORD_KEY_LENGTH]) {
  HKEY hKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPasswordKeyPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = REG_NONE;
  DWORD size = PASSWORD_KEY_LENGTH;
  // A longer value fails with ERROR_MORE_DATA, a shorter one reports its size:
  // both leave the default in force.
  LONG result = RegQueryValueEx(hKey, kPasswordKeyValueName, nullptr, &type, key, &size);
  RegCloseKey(hKey);
  return result == ERROR_SUCCESS && type == REG_BINARY && size == PASSWORD_KEY_LENGTH;
}

}  // namespace

void ReadPasswordKey(BYTE (&key)[PASSWORD_KEY_LENGTH]) {
  if (ReadOverride(key)) return;
  // Built from constants each time rather than kept in a table, so the program's
  // data holds no copy of it.
  key[0] = 23;
  key[1] = 82;
  key[2] = 107;
  key[3] = 6;
  key[4] = 35;
  key[5] = 78;
  key[6] = 88;
  key[7] = 7;
}
