/*
 * Registers COM servers and type libraries in four ways: through a module's own entry point, by
 * writing registry keys, by running a server program, and through the type library functions. An
 * entry operation stores its inputs in the fields, calls Send, which runs Execute, and returns the
 * result field. Modules, handles and interfaces obtained in an Execute are given back before it
 * returns; for registry keys a KeySet does this, also when a step fails partway.
 */
#include "admin_commands/registration_commands.h"

#include <algorithm>
#include <vector>

#include "admin_commands/process_launch.h"
#include "platform/com/objbase.h"
#include "platform/com/typelib.h"
#include "platform/files/module_path.h"
#include "platform/modules/libloader.h"
#include "platform/processes/processes.h"
#include "platform/registry/winreg.h"
#include "serialization/archive_values.h"
#include "serialization/serialize_header.h"
#include "vt_tools/path_compose.h"

IMPLEMENT_SERIAL(CAF_RegSrv, CAdminFunctionClient, 0)
IMPLEMENT_SERIAL(CAF_MvbRegisterApp, CAdminFunctionClient, 0)
IMPLEMENT_SERIAL(CAF_RegisterLokalRemoteServer, CAdminFunctionClient, 0)
IMPLEMENT_SERIAL(CAF_MvbRegisterTypeLib, CAdminFunctionClient, 0)

// ---- CAF_RegSrv

CAF_RegSrv::CAF_RegSrv(const CAF_RegSrv& other) : CAdminFunctionClient() { CopyFrom(other); }

CAF_RegSrv& CAF_RegSrv::operator=(const CAF_RegSrv& other) {
  CopyFrom(other);
  return *this;
}

void CAF_RegSrv::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeField(ar, m_strModulePath);
  SerializeField(ar, m_lResult);
}

void CAF_RegSrv::CopyFrom(const CAdminFunctionClient& other) {
  // The kind check comes before the static_cast because the parameter may be any command; one of
  // another class changes nothing.
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_RegSrv))) return;
  const auto& o = static_cast<const CAF_RegSrv&>(other);
  m_strModulePath = o.m_strModulePath;
  m_lResult = o.m_lResult;
}

void CAF_RegSrv::Execute() {
  typedef HRESULT (*RegisterEntry)();
  HMODULE module = LoadLibrary(m_strModulePath);
  // Values below 32, null among them, count as a failed load, so there is no module to free on
  // this path.
  if (reinterpret_cast<uintptr_t>(module) < 32) {
    m_lResult = 0;
    return;
  }
  // If the module has no such export, the null test below stops the expression before the call and
  // the result is 0.
  FARPROC entry = GetProcAddress(module, u"DllRegisterServer");
  // Found and called is not enough: a registration that failed is a failure.
  m_lResult = entry != nullptr && SUCCEEDED(reinterpret_cast<RegisterEntry>(reinterpret_cast<void (*)()>(entry))())
                  ? 1
                  : 0;
  // Comes after the call because entry points into the module's code, which may be unmapped from
  // here on.
  FreeLibrary(module);
}

LONG CAF_RegSrv::Register(LPCWSTR modulePath) {
  m_strModulePath = modulePath;
  Send(0);
  return m_lResult;
}

void CAF_RegSrv::Reset() {}

// ---- CAF_MvbRegisterApp

namespace {

// The keys one registration opened; all closed when it ends.
class KeySet {
 public:
  KeySet() = default;
  // Two sets holding the same handles would close each of them twice.
  KeySet(const KeySet&) = delete;
  KeySet& operator=(const KeySet&) = delete;
  ~KeySet() {
    for (HKEY k : keys_) RegCloseKey(k);
  }
  // Creates or opens `name` below `parent`, its name also its class string.
  HKEY Create(HKEY parent, const CString& name) {
    // A null parent yields null, so a chain of Create calls needs no test between its steps. If
    // the CLSID key cannot be opened, the class key is null as well and SetDefault reports the
    // failure.
    if (parent == nullptr) return nullptr;
    // The class argument of RegCreateKeyEx is not const, so it gets a writable copy of the name.
    std::u16string className = name.str();
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(parent, name, 0, className.data(), 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
      return nullptr;
    // Stored before the disposition is looked at, so the key is closed even when null is returned.
    // Only keys opened here enter the list; the predefined root passed as a parent does not.
    keys_.push_back(key);
    return disposition == REG_CREATED_NEW_KEY || disposition == REG_OPENED_EXISTING_KEY ? key : nullptr;
  }

 private:
  std::vector<HKEY> keys_;
};

// The key's default value, with its terminating zero so readers get ended text.
bool SetDefault(HKEY key, const CString& text) {
  if (key == nullptr) return false;
  // The empty name selects the default value. The size is in bytes and includes the terminator:
  // "ole32.dll" has 9 characters, so (9 + 1) * 2 = 20 bytes.
  return RegSetValueEx(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                       static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

}  // namespace

CAF_MvbRegisterApp::CAF_MvbRegisterApp(const CAF_MvbRegisterApp& other) : CAdminFunctionClient() { CopyFrom(other); }

CAF_MvbRegisterApp& CAF_MvbRegisterApp::operator=(const CAF_MvbRegisterApp& other) {
  CopyFrom(other);
  return *this;
}

void CAF_MvbRegisterApp::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  // The header is a local object here, not a call of SerializeVersionHeader, because the versions
  // it loads decide below whether a server path follows.
  VT_CSerializeHeader header(kClassVersion, VT_CSerializeHeader::ProgramVersionOf(ar));
  header.Serialize(ar);
  SerializeGuid(ar, m_clsid);
  SerializeField(ar, m_strProgID);
  SerializeField(ar, m_hResult);
  // The server path came with class version 2; an older stream leaves it as constructed.
  if (ar.IsStoring() || header.IsAtLeast(VT_CSerializeHeader::kCurrentProgramVersion, 2))
    SerializeField(ar, m_strServerPath);
}

void CAF_MvbRegisterApp::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_MvbRegisterApp))) return;
  const auto& o = static_cast<const CAF_MvbRegisterApp&>(other);
  m_clsid = o.m_clsid;
  m_strProgID = o.m_strProgID;
  m_strServerPath = o.m_strServerPath;
  m_hResult = o.m_hResult;
}

void CAF_MvbRegisterApp::Execute() {
  // The buffer must hold the identifier with its braces and the terminator; StringFromGUID2 writes
  // nothing usable into a shorter one.
  WCHAR classText[GUID_TEXT_LENGTH + 1];
  StringFromGUID2(m_clsid, classText, GUID_TEXT_LENGTH + 1);
  KeySet keys;
  HKEY clsidRoot = keys.Create(HKEY_CLASSES_ROOT, u"CLSID");
  HKEY classKey = keys.Create(clsidRoot, classText);
  // The Create calls stand inside the && chain, so a subkey is created only after the step before
  // it succeeded. What earlier steps wrote stays in the registry when a later one fails.
  bool ok = SetDefault(classKey, m_strProgID) &&
            SetDefault(keys.Create(classKey, u"LocalServer32"), m_strServerPath) &&
            SetDefault(keys.Create(classKey, u"InprocHandler32"), u"ole32.dll") &&
            SetDefault(keys.Create(classKey, u"ProgID"), m_strProgID);
  if (ok) {
    // This is the opposite direction: the class key names the program identifier, and the program
    // identifier's key names the class. CLSIDFromProgID depends on this second link.
    HKEY progIdKey = keys.Create(HKEY_CLASSES_ROOT, m_strProgID);
    ok = SetDefault(progIdKey, m_strProgID) && SetDefault(keys.Create(progIdKey, u"CLSID"), classText);
  }
  m_hResult = ok ? S_OK : E_FAIL;
}

HRESULT CAF_MvbRegisterApp::RegisterApp(REFCLSID clsid, LPCWSTR progId, LPCWSTR serverPath) {
  // Returns before any field is touched, so the command keeps its earlier inputs and result.
  if (progId == nullptr) return E_FAIL;
  m_clsid = clsid;
  m_strProgID = progId;
  m_strServerPath = serverPath;
  Send(0);
  return m_hResult;
}

void CAF_MvbRegisterApp::Reset() {}

// ---- CAF_RegisterLokalRemoteServer

CAF_RegisterLokalRemoteServer::CAF_RegisterLokalRemoteServer(const CAF_RegisterLokalRemoteServer& other)
    : CAdminFunctionClient() {
  CopyFrom(other);
}

CAF_RegisterLokalRemoteServer& CAF_RegisterLokalRemoteServer::operator=(const CAF_RegisterLokalRemoteServer& other) {
  CopyFrom(other);
  return *this;
}

void CAF_RegisterLokalRemoteServer::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  // The identifier is an output of the look-up in Execute, so it has to travel together with the
  // result.
  SerializeGuid(ar, m_clsid);
  SerializeField(ar, m_strServerPath);
  SerializeField(ar, m_strArguments);
  SerializeFlag(ar, m_bWaitAndLookUp);
  SerializeField(ar, m_lResult);
}

void CAF_RegisterLokalRemoteServer::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_RegisterLokalRemoteServer))) return;
  const auto& o = static_cast<const CAF_RegisterLokalRemoteServer&>(other);
  m_clsid = o.m_clsid;
  m_strServerPath = o.m_strServerPath;
  m_strArguments = o.m_strArguments;
  m_bWaitAndLookUp = o.m_bWaitAndLookUp;
  m_lResult = o.m_lResult;
}

namespace {

// "<file name without extension>.DriverServer" of a server path.
CString DriverServerProgId(const CString& serverPath) {
  // The path may arrive in quotes, and a closing quote would otherwise end up in the name when
  // there is no extension to cut off.
  std::u16string unquoted = serverPath.str();
  unquoted.erase(std::remove(unquoted.begin(), unquoted.end(), u'"'), unquoted.end());
  CString name(unquoted);
  // ReverseFind gives -1 when nothing is found, so a bare file name starts at index -1 + 1 = 0 and
  // is kept whole.
  int slash = std::max(name.ReverseFind(u'\\'), name.ReverseFind(u'/'));
  name = name.Mid(slash + 1);
  // Searched only after the directories are cut off, so a dot in a folder name does not count.
  // Only the last extension goes: "C:\app.1\scan.v2.exe" becomes "scan.v2" and then
  // "scan.v2.DriverServer".
  int dot = name.ReverseFind(u'.');
  if (dot >= 0) name = name.Left(dot);
  return name + u".DriverServer";
}

}  // namespace

void CAF_RegisterLokalRemoteServer::Execute() {
  // A path built here may hold blanks: it is quoted, so the line names exactly
  // this program. The quotes are ours, not the caller's: they do not count
  // toward the line's 259 characters.
  bool quoted = !m_strServerPath.IsEmpty() && m_strServerPath[0] == u'"';
  // The arguments follow the path directly, so they must bring their own leading blank, as
  // RegisterServer arranges. Path C:\My Apps\srv.exe with arguments " /x" gives "C:\My
  // Apps\srv.exe" /x.
  CString line = quoted ? m_strServerPath + m_strArguments
                        : CString(u"\"") + m_strServerPath + u"\"" + m_strArguments;
  PROCESS_INFORMATION info{};
  if (!StartCommandLine(line, &info, quoted ? 0 : 2)) {
    m_lResult = 0;
    return;
  }
  // Waiting before the look-up gives the server time to write the registration that
  // CLSIDFromProgID then reads.
  if (m_bWaitAndLookUp) {
    // The look-up follows even when the server has not ended in time.
    WaitForSingleObject(info.hProcess, ProcessEndWaitMilliseconds());
    m_lResult = CLSIDFromProgID(DriverServerProgId(m_strServerPath), &m_clsid) == S_OK ? 1 : 0;
  }
  // Reached whether or not the wait took place; a server that still runs is not ended by this.
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
}

LONG CAF_RegisterLokalRemoteServer::RegisterServer(LPCWSTR serverName, LPCWSTR arguments, CLSID* clsid,
                                                   BOOL waitAndLookUp) {
  m_strServerPath = VT_CombinePath(GetProgramDirectory(), CString(serverName));
  // Empty arguments still leave one blank, and it counts toward the limit: a path of 258
  // characters is then the longest that starts.
  m_strArguments = CString(u" ") + arguments;
  m_bWaitAndLookUp = waitAndLookUp;
  Send(0);
  if (clsid != nullptr) *clsid = m_clsid;
  return m_lResult;
}

void CAF_RegisterLokalRemoteServer::Reset() {}

// ---- CAF_MvbRegisterTypeLib

CAF_MvbRegisterTypeLib::CAF_MvbRegisterTypeLib(const CAF_MvbRegisterTypeLib& other) : CAdminFunctionClient() {
  CopyFrom(other);
}

CAF_MvbRegisterTypeLib& CAF_MvbRegisterTypeLib::operator=(const CAF_MvbRegisterTypeLib& other) {
  CopyFrom(other);
  return *this;
}

void CAF_MvbRegisterTypeLib::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeField(ar, m_strTypeLibPath);
  SerializeField(ar, m_hResult);
}

void CAF_MvbRegisterTypeLib::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_MvbRegisterTypeLib))) return;
  const auto& o = static_cast<const CAF_MvbRegisterTypeLib&>(other);
  m_strTypeLibPath = o.m_strTypeLibPath;
  m_hResult = o.m_hResult;
}

void CAF_MvbRegisterTypeLib::Execute() {
  // RegisterTypeLib takes a path that is not const, so both calls share this allocated copy, which
  // is freed only after the second.
  BSTR path = SysAllocString(m_strTypeLibPath);
  ITypeLib* library = nullptr;
  m_hResult = LoadTypeLib(path, &library);
  // Registration needs the loaded library, so it is skipped after a failed load and the load's
  // error stays as the result. The null argument means that no help directory is given.
  if (SUCCEEDED(m_hResult)) m_hResult = RegisterTypeLib(library, path, nullptr);
  SysFreeString(path);
  // Tests the pointer and not the result, because registration can fail after a good load and the
  // library must be released then too.
  if (library != nullptr) library->Release();
}

HRESULT CAF_MvbRegisterTypeLib::RegisterTypeLibrary(LPCWSTR typeLibraryPath) {
  m_strTypeLibPath = typeLibraryPath;
  Send(0);
  return m_hResult;
}

void CAF_MvbRegisterTypeLib::Reset() {}
