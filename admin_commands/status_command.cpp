/*
 * Tells whether commands get executed by sending one that does nothing but set its own status. In
 * a fresh object m_lStatus is 0 and Execute overwrites it from g_executedStatus, so a 0 after Send
 * means that the command did not run or that a test asked for 0.
 */
#include "admin_commands/status_command.h"

#include <atomic>

#include "platform/base/systime.h"

IMPLEMENT_SERIAL(CAF_QueryServerStatus, CAdminFunctionClient, 0)

CAF_QueryServerStatus::CAF_QueryServerStatus(const CAF_QueryServerStatus& other) : CAdminFunctionClient() {
  CopyFrom(other);
}

CAF_QueryServerStatus& CAF_QueryServerStatus::operator=(const CAF_QueryServerStatus& other) {
  CopyFrom(other);
  return *this;
}

void CAF_QueryServerStatus::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeField(ar, m_lStatus);
}

void CAF_QueryServerStatus::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_QueryServerStatus))) return;
  m_lStatus = static_cast<const CAF_QueryServerStatus&>(other).m_lStatus;
}

namespace {
// Set by tests to stand for a service that does not answer; 1 otherwise.
std::atomic<LONG> g_executedStatus{1};
}  // namespace

void admin_test::SetExecutedStatus(LONG status) { g_executedStatus = status; }

void CAF_QueryServerStatus::Execute() { m_lStatus = g_executedStatus; }

LONG CAF_QueryServerStatus::QueryStatus(DWORD* elapsedMilliseconds) {
  // A start of 0xFFFFFFF0 and a later reading of 0x10 give 0x20, so 32 milliseconds.
  DWORD start = GetTickCount();
  Send(0);
  // Unsigned difference: correct across the wrap of the tick counter.
  DWORD elapsed = GetTickCount() - start;
  if (elapsedMilliseconds != nullptr) *elapsedMilliseconds = elapsed;
  return m_lStatus;
}

// QueryStatus does not clear the status itself; on a reused object this keeps an old 1 from
// passing for a new answer.
void CAF_QueryServerStatus::Reset() { m_lStatus = 0; }
