/*
 * Gives commands their default behaviour. Send calls the virtual Execute in the calling thread, so
 * a derived command supplies its work by overriding Execute, and its data by overriding CopyFrom
 * and Serialize. The two free functions handle stream parts that the commands share.
 */
#include "admin_commands/admin_function_client.h"

#include "serialization/serialize_header.h"

IMPLEMENT_SERIAL(CAdminFunctionClient, CObject, 0)

CAdminFunctionClient::CAdminFunctionClient(const CAdminFunctionClient& other) : CObject() { *this = other; }

CAdminFunctionClient& CAdminFunctionClient::operator=(const CAdminFunctionClient& other) {
  CopyFrom(other);
  return *this;
}

void CAdminFunctionClient::Serialize(CArchive& ar) { CObject::Serialize(ar); }

void CAdminFunctionClient::AssertValid() const { CObject::AssertValid(); }

void CAdminFunctionClient::Dump(CDumpContext& dc) const { CObject::Dump(dc); }

BOOL CAdminFunctionClient::Send(DWORD /*argument*/) {
  Execute();
  return TRUE;
}

void CAdminFunctionClient::CopyFrom(const CAdminFunctionClient& /*other*/) {}

void CAdminFunctionClient::Execute() {}

void SerializeVersionHeader(CArchive& ar, WORD classVersion) {
  VT_CSerializeHeader header(classVersion, VT_CSerializeHeader::ProgramVersionOf(ar));
  header.Serialize(ar);
}

void SerializeFlag(CArchive& ar, BOOL& value) {
  if (ar.IsStoring()) {
    // The comparison turns any non-zero value, such as 2, into true.
    ar << (value != FALSE);
  } else {
    bool loaded = false;
    ar >> loaded;
    value = loaded ? TRUE : FALSE;
  }
}
