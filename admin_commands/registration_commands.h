// The registration commands: CAF_RegSrv lets a module register itself,
// CAF_MvbRegisterApp writes the class registration of a local server below
// HKEY_CLASSES_ROOT, CAF_RegisterLokalRemoteServer starts a server program
// and looks up the class registered for it, CAF_MvbRegisterTypeLib registers
// a type library.
#pragma once

#include "admin_commands/admin_function_client.h"
#include "platform/base/cstring.h"
#include "platform/base/winerror.h"

class CAF_RegSrv : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_RegSrv)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_RegSrv() = default;
  CAF_RegSrv(const CAF_RegSrv& other);
  CAF_RegSrv& operator=(const CAF_RegSrv& other);
  ~CAF_RegSrv() override = default;

  // Wire order: module path, result.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  // Result 1 when the module's "DllRegisterServer" ran and returned success.
  void Execute() override;

  virtual LONG Register(LPCWSTR modulePath);
  virtual void Reset();

  CString m_strModulePath;
  LONG m_lResult = 0;
};

class CAF_MvbRegisterApp : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_MvbRegisterApp)
 public:
  static constexpr WORD kClassVersion = 2;

  CAF_MvbRegisterApp() = default;
  CAF_MvbRegisterApp(const CAF_MvbRegisterApp& other);
  CAF_MvbRegisterApp& operator=(const CAF_MvbRegisterApp& other);
  ~CAF_MvbRegisterApp() override = default;

  // Wire order: class identifier, program identifier, result, server path
  // (read only from a class-version-2 header of program version 6220 or later).
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  // Eight create-or-set steps below HKEY_CLASSES_ROOT; the first failure ends
  // them. Result 0 when all succeeded, E_FAIL otherwise.
  void Execute() override;

  // E_FAIL at once, sending nothing, when `progId` is null.
  virtual HRESULT RegisterApp(REFCLSID clsid, LPCWSTR progId, LPCWSTR serverPath);
  virtual void Reset();

  GUID m_clsid{};
  CString m_strProgID;
  // The LocalServer32 command line.
  CString m_strServerPath;
  HRESULT m_hResult = E_FAIL;
};

class CAF_RegisterLokalRemoteServer : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_RegisterLokalRemoteServer)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_RegisterLokalRemoteServer() = default;
  CAF_RegisterLokalRemoteServer(const CAF_RegisterLokalRemoteServer& other);
  CAF_RegisterLokalRemoteServer& operator=(const CAF_RegisterLokalRemoteServer& other);
  ~CAF_RegisterLokalRemoteServer() override = default;

  // Wire order: class identifier, server path, arguments, wait and look up
  // (1 byte), result.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  // Starts the quoted server path with the arguments (the line at most 259
  // characters); with wait and look up, waits for its end and looks up
  // "<server file name>.DriverServer".
  void Execute() override;

  // The server name is taken relative to the program's directory; the
  // arguments get a leading space. `clsid` receives the command's class
  // identifier whatever the result.
  virtual LONG RegisterServer(LPCWSTR serverName, LPCWSTR arguments, CLSID* clsid, BOOL waitAndLookUp);
  virtual void Reset();

  GUID m_clsid{};
  CString m_strServerPath;
  CString m_strArguments;
  BOOL m_bWaitAndLookUp = FALSE;
  LONG m_lResult = 0;
};

class CAF_MvbRegisterTypeLib : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_MvbRegisterTypeLib)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_MvbRegisterTypeLib() = default;
  CAF_MvbRegisterTypeLib(const CAF_MvbRegisterTypeLib& other);
  CAF_MvbRegisterTypeLib& operator=(const CAF_MvbRegisterTypeLib& other);
  ~CAF_MvbRegisterTypeLib() override = default;

  // Wire order: type library path, result.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  // The load's HRESULT, and after a good load the registration's.
  void Execute() override;

  virtual HRESULT RegisterTypeLibrary(LPCWSTR typeLibraryPath);
  virtual void Reset();

  CString m_strTypeLibPath;
  HRESULT m_hResult = E_FAIL;
};
