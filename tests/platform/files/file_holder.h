// A second process that holds a file open through the platform, for tests of
// the sharing rules. The child reports its open's outcome through a pipe and
// keeps the file open until it is released (or, with a hold time, for that
// long), so tests synchronise on pipes rather than sleeps.
#pragma once

#include <csignal>
#include <cstdint>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/handles.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"

class FileHolder {
 public:
  // holdMs 0: hold until Release(); otherwise close after about holdMs.
  FileHolder(LPCWSTR path, DWORD access, DWORD shareMode, DWORD holdMs = 0) {
    int report[2];
    int release[2];
    if (pipe(report) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(report[0]);
      close(release[1]);
      HANDLE file = CreateFile(path, access, shareMode, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      uint32_t status = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
      if (write(report[1], &status, sizeof status) != sizeof status) _exit(2);
      if (holdMs != 0) {
        usleep(holdMs * 1000);
      } else {
        char c;
        while (read(release[0], &c, 1) > 0) {
        }
      }
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      uint32_t closed = 1;
      if (write(report[1], &closed, sizeof closed) != sizeof closed) _exit(2);
      _exit(0);
    }
    close(report[1]);
    close(release[0]);
    report_ = report[0];
    release_ = release[1];
    uint32_t status = 0xFFFFFFFFu;
    if (pid_ < 0 || read(report_, &status, sizeof status) != sizeof status) status = 0xFFFFFFFFu;
    status_ = status;
  }
  ~FileHolder() { Release(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  // 0 when the child holds the file, else its open's error code.
  DWORD status() const { return status_; }

  // Waits until the child has closed the file (after its hold time, or at once
  // when it holds until released), then reaps it.
  void Release() {
    if (pid_ <= 0) return;
    if (release_ >= 0) close(release_);
    release_ = -1;
    uint32_t closed = 0;
    if (read(report_, &closed, sizeof closed) != sizeof closed) closed = 0;
    close(report_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
  int release_ = -1;
  DWORD status_ = 0xFFFFFFFFu;
};
