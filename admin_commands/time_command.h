// CAF_SetSystemTime: sets the device's system clock (UTC). The result is the
// platform's answer: non-zero on success, 0 when it rejects the time.
#pragma once

#include "admin_commands/admin_function_client.h"

class CAF_SetSystemTime : public CAdminFunctionClient {
  DECLARE_SERIAL(CAF_SetSystemTime)
 public:
  static constexpr WORD kClassVersion = 1;

  CAF_SetSystemTime();
  CAF_SetSystemTime(const CAF_SetSystemTime& other);
  CAF_SetSystemTime& operator=(const CAF_SetSystemTime& other);
  ~CAF_SetSystemTime() override = default;

  // Wire order: time (16 bytes), result.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CAdminFunctionClient& other) override;
  void Execute() override;

  virtual LONG SetTime(const SYSTEMTIME& time);
  virtual void Reset();

  SYSTEMTIME m_Time;
  LONG m_lResult = 0;
};
