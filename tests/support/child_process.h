// Runs another program of the build from a test: the tools and the helper
// executables that act as a second process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Directory of the running test executable; the build puts every program there.
std::string BinaryDir();

struct ChildOptions {
  std::string input;           // fed on standard input, which is a pipe (never a terminal)
  // When run as root: drop to uid/gid 65534 first. That user runs a copy of
  // the program, since the build may lie where only its owner may enter.
  bool asUnprivileged = false;
};

struct ChildResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
  // Set when the program could not be run as asked (the unprivileged user
  // cannot reach the device state directory): why, for the test to skip.
  std::string skipped;
};

// Runs `program` with `args` to its end.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options = {});

// A program running beside the test, its standard output on a pipe.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Next line of its output without the newline; empty at its end.
  std::string ReadLine();
  bool Running();
  // Exit code, or -1 when it was killed.
  int Wait();
  void Kill();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};
