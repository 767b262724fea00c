#include "settings/vnc_server_settings.h"

#include <cstdlib>
#include <cstring>

#include "settings/registry_read.h"

const WCHAR kVncServerKeyPath[] = u"Software\\Veltrona\\kalVNCSrv";

IMPLEMENT_DYNAMIC(CVncServerSettings, CObject)

CVncServerSettings::CVncServerSettings()
    : m_dwEnableHTTPDaemon(1),
      m_dwEnableFileTransfers(0),
      m_dwInputsEnabled(1),
      m_dwLocalInputsPriority(0),
      m_nLocalInputsPriorityTime(3),
      m_dwDebugMode(2),
      m_dwDebugLevel(2) {
  std::memcpy(m_szPassword, kPasswordPlaceholderAnsi, PASSWORD_FIELD_SIZE);
  std::memcpy(m_szPasswordViewOnly, kPasswordPlaceholderAnsi, PASSWORD_FIELD_SIZE);
}

CVncServerSettings::~CVncServerSettings() = default;

BOOL CVncServerSettings::Load() {
  m_dwEnableHTTPDaemon = ReadDword(u"EnableHTTPDaemon", m_dwEnableHTTPDaemon);
  m_dwEnableFileTransfers = ReadDword(u"EnableFileTransfers", m_dwEnableFileTransfers);
  m_dwInputsEnabled = ReadDword(u"InputsEnabled", m_dwInputsEnabled);
  m_dwLocalInputsPriority = ReadDword(u"LocalInputsPriority", m_dwLocalInputsPriority);
  m_nLocalInputsPriorityTime = static_cast<LONG>(
      ReadDword(u"LocalInputsPriorityTime", static_cast<DWORD>(m_nLocalInputsPriorityTime)));
  m_dwDebugMode = ReadDword(u"DebugMode", m_dwDebugMode);
  m_dwDebugLevel = ReadDword(u"DebugLevel", m_dwDebugLevel);
  // A missing key is a fresh device; a store that cannot be read is not, and
  // the person must hear that the defaults stand in for unknown settings.
  HKEY key = nullptr;
  LONG opened = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, KEY_READ, &key);
  if (opened == ERROR_SUCCESS) RegCloseKey(key);
  m_dwLoadError = opened == ERROR_SUCCESS || opened == ERROR_FILE_NOT_FOUND ? 0 : static_cast<DWORD>(opened);
  return TRUE;
}

DWORD CVncServerSettings::ReadDword(LPCWSTR valueName, DWORD defaultValue) {
  DWORD type = 0;
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!RegistryReadValue(HKEY_LOCAL_MACHINE, kVncServerKeyPath, valueName, &type, &data, &size)) {
    return defaultValue;
  }
  DWORD result = defaultValue;
  // A REG_DWORD shorter than 4 bytes counts as absent: reading 4 bytes from it
  // would take bytes that are not the value's, and the next save would store them.
  if (type == REG_DWORD && size >= sizeof(DWORD)) std::memcpy(&result, data, sizeof result);
  std::free(data);
  return result;
}

void CVncServerSettings::SetPassword(CString text) { EncodePassword(text, m_szPassword); }

void CVncServerSettings::SetPasswordViewOnly(CString text) {
  EncodePassword(text, m_szPasswordViewOnly);
}
