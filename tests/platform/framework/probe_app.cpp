// A minimal framework program for the entry-point tests: its InitInstance
// prints the application name and returns FALSE, so the process ends.
#include <cstdio>

#include "platform/base/codepage.h"
#include "platform/framework/afxwin.h"

class CProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    std::printf("init %s\n", WideToUtf8(m_pszAppName).c_str());
    return FALSE;
  }
};

CProbeApp theApp;
