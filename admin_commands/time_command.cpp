/*
 * Carries a time to the platform's clock call and brings the answer back. SetTime copies the
 * caller's structure into m_Time and sends; Execute hands that member to the platform and keeps
 * what it returns.
 */
#include "admin_commands/time_command.h"

#include "platform/base/systime.h"
#include "serialization/archive_values.h"

IMPLEMENT_SERIAL(CAF_SetSystemTime, CAdminFunctionClient, 0)

CAF_SetSystemTime::CAF_SetSystemTime() : m_Time{} {}

// Delegates so that m_Time, which has no initializer in the class, starts zeroed.
CAF_SetSystemTime::CAF_SetSystemTime(const CAF_SetSystemTime& other) : CAF_SetSystemTime() { CopyFrom(other); }

CAF_SetSystemTime& CAF_SetSystemTime::operator=(const CAF_SetSystemTime& other) {
  CopyFrom(other);
  return *this;
}

void CAF_SetSystemTime::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeSystemTime(ar, m_Time);
  SerializeField(ar, m_lResult);
}

void CAF_SetSystemTime::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_SetSystemTime))) return;
  const auto& o = static_cast<const CAF_SetSystemTime&>(other);
  m_Time = o.m_Time;
  m_lResult = o.m_lResult;
}

void CAF_SetSystemTime::Execute() { m_lResult = ::SetSystemTime(&m_Time); }

LONG CAF_SetSystemTime::SetTime(const SYSTEMTIME& time) {
  m_Time = time;
  Send(0);
  return m_lResult;
}

void CAF_SetSystemTime::Reset() {}
