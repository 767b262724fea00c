// CCfgControlLock: keeps the user's hands off the configuration dialog while
// its settings are saved. Construction disables the controls a user could
// change or press; destruction enables them again (without the dialog's
// control rules: the caller applies those when the dialog stays open).
#pragma once

#include "platform/objects/cobject.h"

class CkalVNCCfgDlg;

class CCfgControlLock : public CObject {
 public:
  explicit CCfgControlLock(CkalVNCCfgDlg* dialog);
  ~CCfgControlLock() override;
  CCfgControlLock(const CCfgControlLock&) = delete;
  CCfgControlLock& operator=(const CCfgControlLock&) = delete;

 private:
  CkalVNCCfgDlg* m_pDialog;
};
