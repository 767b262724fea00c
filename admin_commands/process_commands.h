// The process commands' data: CProcessItem describes one running process.
// Lists of them travel as VT_COwningList<CProcessItem>.
#pragma once

#include "platform/base/cstring.h"
#include "platform/objects/carchive.h"
#include "platform/objects/cobject.h"
#include "serialization/owning_list.h"

class CProcessItem : public CObject {
  DECLARE_SERIAL(CProcessItem)
 public:
  static constexpr WORD kClassVersion = 1;

  CProcessItem() = default;
  CProcessItem(const CProcessItem& other);
  CProcessItem& operator=(const CProcessItem& other);
  ~CProcessItem() override = default;

  // Its own version header, then the seven fields in declaration order.
  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;
  virtual void CopyFrom(const CProcessItem& other);

  CString m_strExeName;
  // Full path of the process's module named like the executable; empty when none.
  CString m_strModulePath;
  DWORD m_dwProcessID = 0;
  DWORD m_dwParentProcessID = 0;
  DWORD m_dwThreadCount = 0;
  LONG m_lBasePriority = 0;
  // Carried for the service; never filled by this program.
  CString m_strAdditionalText;
};

using CProcessList = VT_COwningList<CProcessItem>;
