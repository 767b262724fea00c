// The program's copy of the VNC server's settings under
// HKEY_LOCAL_MACHINE\Software\Veltrona\kalVNCSrv, which the server reads.
//
// Lives as long as the configuration dialog; every operation runs on the
// user-interface thread. The passwords are never loaded: each field holds the
// placeholder until SetPassword/SetPasswordViewOnly encode a new one.
#pragma once

#include "password/password_encoding.h"
#include "platform/base/cstring.h"
#include "platform/base/wintypes.h"
#include "platform/objects/cobject.h"

class CProgressJob;

extern const WCHAR kVncServerKeyPath[];  // Software\Veltrona\kalVNCSrv

class CVncServerSettings : public CObject {
  DECLARE_DYNAMIC(CVncServerSettings)

 public:
  CVncServerSettings();
  ~CVncServerSettings() override;

  // Reads the seven 32-bit values; a value that is missing, empty or not a
  // REG_DWORD keeps the field's current value. Always TRUE.
  BOOL Load();

  DWORD GetEnableHTTPDaemon() const { return m_dwEnableHTTPDaemon; }
  void SetEnableHTTPDaemon(DWORD value) { m_dwEnableHTTPDaemon = value; }
  DWORD GetEnableFileTransfers() const { return m_dwEnableFileTransfers; }
  void SetEnableFileTransfers(DWORD value) { m_dwEnableFileTransfers = value; }
  DWORD GetInputsEnabled() const { return m_dwInputsEnabled; }
  void SetInputsEnabled(DWORD value) { m_dwInputsEnabled = value; }
  DWORD GetLocalInputsPriority() const { return m_dwLocalInputsPriority; }
  void SetLocalInputsPriority(DWORD value) { m_dwLocalInputsPriority = value; }
  LONG GetLocalInputsPriorityTime() const { return m_nLocalInputsPriorityTime; }
  void SetLocalInputsPriorityTime(LONG value) { m_nLocalInputsPriorityTime = value; }
  DWORD GetDebugMode() const { return m_dwDebugMode; }
  void SetDebugMode(DWORD value) { m_dwDebugMode = value; }
  DWORD GetDebugLevel() const { return m_dwDebugLevel; }
  void SetDebugLevel(DWORD value) { m_dwDebugLevel = value; }

  // "~~~~~~~~" keeps the password unchanged; any other text becomes the new
  // encrypted password. The text is taken by value and its copy wiped.
  void SetPassword(CString text);
  void SetPasswordViewOnly(CString text);

  // The 9-byte fields: the placeholder text, or 8 encrypted bytes and a zero.
  const char* GetPasswordField() const { return m_szPassword; }
  const char* GetPasswordViewOnlyField() const { return m_szPasswordViewOnly; }

  // Writes the changed passwords and all seven 32-bit values through the
  // registry commands, then flushes HKEY_LOCAL_MACHINE. Reports the counter's
  // value to `job` before each of its four increments. The writes and the
  // flush land whole or not at all: TRUE when they landed; otherwise nothing
  // was changed and GetSaveError() says why.
  BOOL Save(CProgressJob& job, int* counter);
  // One value through a create-key and a write-value command; FALSE when
  // either failed. WriteBinary writes the first 8 bytes of `bytes`.
  BOOL WriteDword(LPCWSTR valueName, DWORD value);
  BOOL WriteBinary(LPCWSTR valueName, const char* bytes);
  // The registry's code for the first failure of the last Save; 0 after a
  // save without failures.
  DWORD GetSaveError() const { return m_dwSaveError; }
  // After Load: 0 when the stored settings could be read (or there are none);
  // otherwise the registry's code for why the store could not be read, and
  // the record holds the defaults.
  DWORD GetLoadError() const { return m_dwLoadError; }

  // The REG_DWORD value `valueName` of the settings key, or `defaultValue` when
  // it is missing, empty, shorter than 4 bytes or of another type.
  DWORD ReadDword(LPCWSTR valueName, DWORD defaultValue);

 private:
  char m_szPassword[PASSWORD_FIELD_SIZE];
  char m_szPasswordViewOnly[PASSWORD_FIELD_SIZE];
  DWORD m_dwEnableHTTPDaemon;
  DWORD m_dwEnableFileTransfers;
  DWORD m_dwInputsEnabled;
  DWORD m_dwLocalInputsPriority;
  LONG m_nLocalInputsPriorityTime;
  DWORD m_dwDebugMode;
  DWORD m_dwDebugLevel;
  DWORD m_dwSaveError = 0;
  DWORD m_dwLoadError = 0;

  void NoteFailure(DWORD error);
};
