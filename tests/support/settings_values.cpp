#include "tests/support/settings_values.h"

#include "password/password_encoding.h"
#include "platform/registry/winreg.h"
#include "settings/vnc_server_settings.h"

std::optional<std::vector<BYTE>> StoredSetting(LPCWSTR name, DWORD* type) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD t = 0, size = 64;
  std::vector<BYTE> data(size);
  LONG rc = RegQueryValueEx(key, name, nullptr, &t, data.data(), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  if (type != nullptr) *type = t;
  data.resize(size);
  return data;
}

std::vector<BYTE> LittleEndian(DWORD v) {
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

std::vector<BYTE> EncodedPassword(const CString& text) {
  CString copy = text;
  char field[PASSWORD_FIELD_SIZE];
  EncodePassword(copy, field);
  return std::vector<BYTE>(field, field + 8);
}
