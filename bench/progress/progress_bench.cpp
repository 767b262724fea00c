// What the progress window costs the working thread: a setter while the
// window is up and its thread applies the values, a job too short to be
// shown, and one frame of the hand-drawn busy animation (the window's thread
// draws one every 100 ms).
#include <benchmark/benchmark.h>

#include "platform/base/systime.h"
#include "platform/framework/afxwin.h"
#include "progress/progress_dlg.h"
#include "progress/progress_job.h"
#include "progress/progress_manager.h"
#include "progress/progress_stack.h"
#include "progress/progress_thread.h"
#include "resources/resource.h"

namespace {

CWinApp theApp;

void AsMainThread() { theApp.m_nThreadID = GetCurrentThreadId(); }

void BM_SetPosWhileShown(benchmark::State& state) {
  AsMainThread();
  CProgressJob job(true, u"Bench", nullptr, 0, 1000000, nullptr, 0, 0);
  platform_test::SetTickCount(GetTickCount() + 1000);
  CProgressManager::Instance().GetStack()->Thread()->WaitForTicks(2, 5000);
  int pos = 0;
  for (auto _ : state) benchmark::DoNotOptimize(job.SetPos(++pos % 1000000));
}
BENCHMARK(BM_SetPosWhileShown);

void BM_ShortJob(benchmark::State& state) {
  AsMainThread();
  for (auto _ : state) CProgressJob job(true, u"Short", nullptr, 0, 100, nullptr, 0, 0);
}
BENCHMARK(BM_ShortJob);

void BM_HandDrawnFrame(benchmark::State& state) {
  AsMainThread();
  platform_test::SetPlatformVersion(5, 0);
  progress_test::ForgetPlatformFindings();
  CProgressJob job(true, u"Busy", nullptr, 0, 0, nullptr, 0, 0);
  {
    CProgressDlg dialog(CProgressManager::Instance().GetStack());
    dialog.SetJobId(0);
    if (!dialog.Create(IDD_PROGRESS, nullptr)) state.SkipWithError("no window");
    for (auto _ : state) dialog.SendMessage(WM_TIMER, 1, 0);
  }
  platform_test::SetPlatformVersion(6, 0);
  progress_test::ForgetPlatformFindings();
}
BENCHMARK(BM_HandDrawnFrame);

}  // namespace
