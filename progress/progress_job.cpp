#include "progress/progress_job.h"

namespace {
std::vector<int>* g_log = nullptr;
}

void progress_test::SetPositionLog(std::vector<int>* log) { g_log = log; }

CProgressJob::CProgressJob(bool start, UINT, UINT, int upperLow, int upperHigh, UINT, int, int)
    : upperLow_(upperLow), upperHigh_(upperHigh) {
  if (start) Start();
}
CProgressJob::CProgressJob(bool start) {
  if (start) Start();
}
CProgressJob::~CProgressJob() { Stop(); }
void CProgressJob::Start() { started_ = true; }
void CProgressJob::Stop() { started_ = false; }
int CProgressJob::SetPos(int pos) {
  if (g_log != nullptr) g_log->push_back(pos);
  int old = pos_;
  pos_ = pos;
  return old;
}
int CProgressJob::SetStep(int step) {
  int old = step_;
  step_ = step;
  return old;
}
bool CProgressJob::IsIndeterminate() { return upperLow_ == 0 && upperHigh_ == 0; }
