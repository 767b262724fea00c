// CAF_ManageService: names a service and an operation code and runs one of two
// hooks for the code (0: OnOperation0, 1: OnOperation1, others: neither). This
// platform has no services to manage: both hooks are empty here and the
// result stays 0 unless a derived class supplies the operations.
#pragma once

#include "admin_commands/admin_function_client.h"
#include "platform/base/cstring.h"

class CAF_ManageService : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_ManageService)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_ManageService() = default;
  CAF_ManageService(const CAF_ManageService& other);
  CAF_ManageService& operator=(const CAF_ManageService& other);
  ~CAF_ManageService() override = default;

  // Wire order: service name, operation code, result.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  // Dispatches on the operation code; writes no result itself.
  void Execute() override;

  virtual LONG ManageService(LPCWSTR serviceName, LONG operation);
  virtual void OnOperation0();
  virtual void OnOperation1();
  virtual void Reset();

  CString m_strServiceName;
  LONG m_lOperation = 0;
  LONG m_lResult = 0;
};
