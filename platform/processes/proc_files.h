// What the host's /proc tells about a process: owner, parent, threads,
// niceness, executable and mapped files. Every reader returns false (or an
// empty result) when the process is gone or its files are not readable.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace processes {

struct ProcStat {
  pid_t parent = 0;
  long nice = 0;
  long threads = 0;
  std::string command;  // the kernel's short name of the process
};

bool ProcessExists(pid_t pid);
// Real user id of the process.
bool ProcessOwner(pid_t pid, uid_t* owner);
bool ReadProcStat(pid_t pid, ProcStat* stat);
// Host path of the process's executable; empty when it cannot be read.
std::string ProcessExecutable(pid_t pid);
// File name of the executable, falling back to the kernel's short name.
std::string ProcessExecutableName(pid_t pid);
// Ids of every process, ascending.
std::vector<pid_t> AllProcessIds();

struct MappedFile {
  std::string path;
  unsigned long long base = 0;
  unsigned long long end = 0;
};
// Files mapped into the process, each once with the range it spans, in order
// of first appearance. False when the map cannot be read.
bool ReadMappedFiles(pid_t pid, std::vector<MappedFile>* files);

// Whether the calling process may open `pid`: the same owner, or the caller is
// the superuser. Sets errno-free answers: false with `*gone` true when the
// process does not exist.
bool MayOpenProcess(pid_t pid, bool* gone);

}  // namespace processes
