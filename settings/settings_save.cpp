// Writing the record back: every value goes through the administrative
// registry commands, never straight to the registry, so the same save can be
// delivered to a service that holds the rights.
#include <cstring>

#include "admin_commands/registry_commands.h"
#include "platform/registry/reg_batch.h"
#include "progress/progress_job.h"
#include "settings/vnc_server_settings.h"

namespace {

constexpr REGSAM kCreateAccess = 0xF003F;  // KEY_ALL_ACCESS

void Tick(CProgressJob& job, int* counter) {
  job.SetPos(*counter);
  ++*counter;
}

}  // namespace

void CVncServerSettings::NoteFailure(DWORD error) {
  // Keep the first cause: later failures usually follow from it.
  if (m_dwSaveError == 0) m_dwSaveError = error != 0 ? error : static_cast<DWORD>(ERROR_CANTWRITE);
}

BOOL CVncServerSettings::Save(CProgressJob& job, int* counter) {
  m_dwSaveError = 0;
  // The server reads these values on its own: it must never see some of them
  // new and some old. The batch makes every write below one transaction that
  // the flush commits and makes durable; any failure undoes all of it, so the
  // rest of the writes are skipped once one failed (the bar still moves on).
  RegBatch batch;
  BOOL written = batch.status() == ERROR_SUCCESS;
  if (!written) NoteFailure(static_cast<DWORD>(batch.status()));
  if (written && !IsPasswordPlaceholder(m_szPassword)) written = WriteBinary(u"Password", m_szPassword);
  if (written && !IsPasswordPlaceholder(m_szPasswordViewOnly))
    written = WriteBinary(u"PasswordViewOnly", m_szPasswordViewOnly);
  Tick(job, counter);
  if (written) written = WriteDword(u"EnableHTTPDaemon", m_dwEnableHTTPDaemon);
  if (written) written = WriteDword(u"EnableFileTransfers", m_dwEnableFileTransfers);
  Tick(job, counter);
  if (written) written = WriteDword(u"InputsEnabled", m_dwInputsEnabled);
  if (written) written = WriteDword(u"LocalInputsPriority", m_dwLocalInputsPriority);
  Tick(job, counter);
  if (written) written = WriteDword(u"LocalInputsPriorityTime", static_cast<DWORD>(m_nLocalInputsPriorityTime));
  if (written) written = WriteDword(u"DebugMode", m_dwDebugMode);
  if (written) written = WriteDword(u"DebugLevel", m_dwDebugLevel);
  Tick(job, counter);
  if (!written) batch.Abandon();
  LONG flushed = RegFlushKey(HKEY_LOCAL_MACHINE);
  if (written && flushed == ERROR_SUCCESS) flushed = batch.Commit();
  if (written && flushed != ERROR_SUCCESS) NoteFailure(static_cast<DWORD>(flushed));
  return written && flushed == ERROR_SUCCESS;
}

static BOOL WriteValue(LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size, DWORD* error) {
  CAF_RegCreateKey create;
  CString className;
  SetLastError(0);
  BOOL created = create.CreateKey(HKEY_LOCAL_MACHINE, kVncServerKeyPath, className, 0, kCreateAccess, nullptr, nullptr);
  if (!created) *error = GetLastError();
  // A key that could not be created makes the write fail too; it still runs,
  // as the value may be writable after all (the key may exist read-only).
  CAF_RegWriteValue write;
  SetLastError(0);
  BOOL wrote = write.WriteValue(HKEY_LOCAL_MACHINE, kVncServerKeyPath, valueName, type, data, size);
  if (!wrote && created) *error = GetLastError();
  return created && wrote;
}

BOOL CVncServerSettings::WriteDword(LPCWSTR valueName, DWORD value) {
  BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                   static_cast<BYTE>(value >> 24)};
  DWORD error = 0;
  if (WriteValue(valueName, REG_DWORD, bytes, sizeof bytes, &error)) return TRUE;
  NoteFailure(error);
  return FALSE;
}

BOOL CVncServerSettings::WriteBinary(LPCWSTR valueName, const char* bytes) {
  DWORD error = 0;
  // Eight bytes, never the field's terminating zero.
  if (WriteValue(valueName, REG_BINARY, reinterpret_cast<const BYTE*>(bytes), 8, &error)) return TRUE;
  NoteFailure(error);
  return FALSE;
}
