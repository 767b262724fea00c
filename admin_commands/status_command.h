// CAF_QueryServerStatus: whether the administrative service can execute
// commands. Delivered locally, the command always runs, so the status is 1.
#pragma once

#include "admin_commands/admin_function_client.h"

class CAF_QueryServerStatus : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_QueryServerStatus)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_QueryServerStatus() = default;
  CAF_QueryServerStatus(const CAF_QueryServerStatus& other);
  CAF_QueryServerStatus& operator=(const CAF_QueryServerStatus& other);
  ~CAF_QueryServerStatus() override = default;

  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  void Execute() override;

  // Sends the command; returns the status and the milliseconds the delivery took.
  virtual LONG QueryStatus(DWORD* elapsedMilliseconds);
  virtual void Reset();

  // 1: executed, so the service is available; 0: not executed.
  LONG m_lStatus = 0;
};

namespace admin_test {
// The status an executed query reports (1 unless a test says otherwise; 0
// stands for an administrative service that does not run).
void SetExecutedStatus(LONG status);
}  // namespace admin_test
