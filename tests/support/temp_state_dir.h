// A fresh, empty device state directory for one test; removed afterwards.
#pragma once

#include <string>

class TempStateDir {
 public:
  TempStateDir();
  ~TempStateDir();
  TempStateDir(const TempStateDir&) = delete;
  TempStateDir& operator=(const TempStateDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Removes a directory tree (test clean-up only).
void RemoveTree(const std::string& path);
