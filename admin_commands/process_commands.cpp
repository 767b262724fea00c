#include "admin_commands/process_commands.h"

#include "admin_commands/admin_function_client.h"

IMPLEMENT_SERIAL(CProcessItem, CObject, 0)

CProcessItem::CProcessItem(const CProcessItem& other) : CObject() { CopyFrom(other); }

CProcessItem& CProcessItem::operator=(const CProcessItem& other) {
  CopyFrom(other);
  return *this;
}

void CProcessItem::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  SerializeVersionHeader(ar, kClassVersion);
  SerializeField(ar, m_strExeName);
  SerializeField(ar, m_strModulePath);
  SerializeField(ar, m_dwProcessID);
  SerializeField(ar, m_dwParentProcessID);
  SerializeField(ar, m_dwThreadCount);
  SerializeField(ar, m_lBasePriority);
  SerializeField(ar, m_strAdditionalText);
}

void CProcessItem::AssertValid() const { CObject::AssertValid(); }

void CProcessItem::Dump(CDumpContext& dc) const {
  CObject::Dump(dc);
  dc << u"  process " << static_cast<long long>(m_dwProcessID) << u" " << m_strExeName.GetString() << u"\n";
}

void CProcessItem::CopyFrom(const CProcessItem& other) {
  if (&other == this) return;
  m_strExeName = other.m_strExeName;
  m_strModulePath = other.m_strModulePath;
  m_dwProcessID = other.m_dwProcessID;
  m_dwParentProcessID = other.m_dwParentProcessID;
  m_dwThreadCount = other.m_dwThreadCount;
  m_lBasePriority = other.m_lBasePriority;
  m_strAdditionalText = other.m_strAdditionalText;
}
