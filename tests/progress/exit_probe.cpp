// A framework program that is still showing a progress job when it ends: its
// InitInstance starts the job, waits until the window is up, says so on file
// descriptor 3 (when open) and returns FALSE, leaving the job running.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/base/systime.h"
#include "platform/framework/afxwin.h"
#include "progress/progress_job.h"
#include "progress/progress_manager.h"
#include "progress/progress_stack.h"
#include "progress/progress_thread.h"
#include "resources/resource.h"

namespace {

// Never destroyed: the job is still on the main thread's stack at exit (kept
// here, so a leak checker sees it is still known).
CProgressJob* volatile g_job = nullptr;

void Report(const char* text) {
  if (fcntl(3, F_GETFD) != -1) (void)!write(3, text, strlen(text));
}

class CExitProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    auto* job = new CProgressJob(false, 0u, IDS_SAVING_SETTINGS, 0, 1900, 0u, 0, 0);
    g_job = job;
    job->Start();
    job->SetPos(950);
    platform_test::SetTickCount(GetTickCount() + 1000);
    CProgressThread* thread = CProgressManager::Instance().GetStack()->Thread();
    if (thread != nullptr && thread->WaitForTicks(3, 5000) && FindWindow(nullptr, u"Please wait...") != nullptr)
      Report("shown\n");
    return FALSE;
  }
};

CExitProbeApp theApp;

}  // namespace
