// Interim stand-in until the progress window lands: a job that keeps its
// values and shows nothing.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/wintypes.h"

class CProgressJob {
 public:
  CProgressJob(bool start, UINT titleId, UINT upperLabelId, int upperLow, int upperHigh, UINT lowerLabelId,
               int lowerLow, int lowerHigh);
  explicit CProgressJob(bool start = false);
  virtual ~CProgressJob();
  void Start();
  void Stop();
  int SetPos(int pos);
  int SetStep(int step);
  bool IsIndeterminate();

 private:
  int upperLow_ = 0, upperHigh_ = 0, pos_ = 0, step_ = 10;
  bool started_ = false;
};

namespace progress_test {
void SetPositionLog(std::vector<int>* log);
}
