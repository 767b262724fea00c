// Checks that a reader gives up on a FIFO that nobody writes to, instead of
// waiting for a writer for ever.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

// Makes a FIFO at `path` and runs `read` on it; true when `read` returned
// within 5 s. A reader still waiting is released by a writer that comes and
// goes, so the test ends either way.
inline bool ReturnsWithoutAWriter(const std::string& path, const std::function<void()>& read) {
  if (mkfifo(path.c_str(), 0600) != 0) return false;
  std::future<void> done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  int fd = open(path.c_str(), O_WRONLY);
  if (fd >= 0) close(fd);
  done.wait();
  return false;
}
