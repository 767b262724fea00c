/*
 * Sends a service name with an operation code and, when run, lets the code choose a virtual hook.
 * The hooks take no arguments: an override reads m_strServiceName and leaves its answer in
 * m_lResult, which ManageService returns after Send.
 */
#include "admin_commands/service_command.h"

IMPLEMENT_SERIAL(CAF_ManageService, CAdminFunctionClient, 0)

CAF_ManageService::CAF_ManageService(const CAF_ManageService& other) : CAdminFunctionClient() { CopyFrom(other); }

CAF_ManageService& CAF_ManageService::operator=(const CAF_ManageService& other) {
  CopyFrom(other);
  return *this;
}

void CAF_ManageService::Serialize(CArchive& ar) {
  CAdminFunctionClient::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeField(ar, m_strServiceName);
  SerializeField(ar, m_lOperation);
  SerializeField(ar, m_lResult);
}

void CAF_ManageService::CopyFrom(const CAdminFunctionClient& other) {
  if (&other == this || !other.IsKindOf(RUNTIME_CLASS(CAF_ManageService))) return;
  const auto& o = static_cast<const CAF_ManageService&>(other);
  m_strServiceName = o.m_strServiceName;
  m_lOperation = o.m_lOperation;
  m_lResult = o.m_lResult;
}

void CAF_ManageService::Execute() {
  switch (m_lOperation) {
    case 0:
      OnOperation0();
      break;
    case 1:
      OnOperation1();
      break;
    // An unknown code such as 2 is not an error here; m_lResult keeps the value it had.
    default:
      break;
  }
}

LONG CAF_ManageService::ManageService(LPCWSTR serviceName, LONG operation) {
  m_strServiceName = serviceName;
  m_lOperation = operation;
  Send(0);
  return m_lResult;
}

void CAF_ManageService::OnOperation0() {}

void CAF_ManageService::OnOperation1() {}

void CAF_ManageService::Reset() {}
