#include "platform/processes/proc_files.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>

#include "platform/base/host_file.h"

namespace processes {
namespace {

std::string ProcPath(pid_t pid, const char* file) { return "/proc/" + std::to_string(pid) + "/" + file; }

// The files under /proc/<pid> are small; more than this is not one of them.
constexpr size_t kMaxProcFileBytes = 16 << 20;

bool ReadProcFile(pid_t pid, const char* file, std::string* text) {
  return ReadHostFile(ProcPath(pid, file), text, kMaxProcFileBytes);
}

// Calls `each` with every line of `text`, without its newline.
template <typename Each>
void ForEachLine(const std::string& text, Each each) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (!each(text.substr(start, end - start))) return;
    start = end + 1;
  }
}

// The blank-separated words of `text`.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace

bool ProcessExists(pid_t pid) {
  if (pid <= 0) return false;
  return access(ProcPath(pid, "stat").c_str(), F_OK) == 0;
}

bool ProcessOwner(pid_t pid, uid_t* owner) {
  std::string text;
  if (!ReadProcFile(pid, "status", &text)) return false;
  // "Uid:" and the real, effective, saved and file-system ids; the first counts.
  size_t at = text.find("\nUid:");
  if (at == std::string::npos) return false;
  const char* digits = text.c_str() + at + 5;
  char* end = nullptr;
  unsigned long uid = strtoul(digits, &end, 10);
  if (end == digits) return false;
  *owner = static_cast<uid_t>(uid);
  return true;
}

bool ReadProcStat(pid_t pid, ProcStat* stat) {
  std::string text;
  if (!ReadProcFile(pid, "stat", &text)) return false;
  text = text.substr(0, text.find('\n'));
  // The short name sits in parentheses and may itself hold blanks or ')'.
  size_t open = text.find('(');
  size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  stat->command = text.substr(open + 1, close - open - 1);
  std::vector<std::string> fields = Words(text.substr(close + 1));
  // Fields after the name: state, ppid (4th of the file), ..., nice (19th), threads (20th).
  if (fields.size() < 18) return false;
  try {
    stat->parent = static_cast<pid_t>(std::stol(fields[1]));
    stat->nice = std::stol(fields[16]);
    stat->threads = std::stol(fields[17]);
  } catch (...) {
    return false;
  }
  return true;
}

std::string ProcessExecutable(pid_t pid) {
  char buffer[4096];
  ssize_t n = readlink(ProcPath(pid, "exe").c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::string();
  std::string path(buffer, static_cast<size_t>(n));
  // A program replaced while it runs is still the program it was.
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return path;
}

std::string ProcessExecutableName(pid_t pid) {
  std::string exe = ProcessExecutable(pid);
  if (!exe.empty()) return exe.substr(exe.find_last_of('/') + 1);
  ProcStat stat;
  return ReadProcStat(pid, &stat) ? stat.command : std::string();
}

std::vector<pid_t> AllProcessIds() {
  std::vector<pid_t> ids;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return ids;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (*name == 0 || !std::all_of(name, name + strlen(name), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    ids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  closedir(dir);
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool ReadMappedFiles(pid_t pid, std::vector<MappedFile>* files) {
  std::string text;
  if (!ReadProcFile(pid, "maps", &text)) return false;
  std::map<std::string, size_t> index;
  bool any = !text.empty();
  ForEachLine(text, [&](const std::string& line) {
    // start-end perms offset dev inode path
    size_t slash = line.find(" /");
    if (slash == std::string::npos) return true;
    std::string path = line.substr(slash + 1);
    unsigned long long start = 0, end = 0;
    if (sscanf(line.c_str(), "%llx-%llx", &start, &end) != 2) return true;
    auto it = index.find(path);
    if (it == index.end()) {
      index.emplace(path, files->size());
      files->push_back(MappedFile{path, start, end});
    } else {
      MappedFile& f = (*files)[it->second];
      f.base = std::min(f.base, start);
      f.end = std::max(f.end, end);
    }
    return true;
  });
  // An unreadable map of another user's process reads as empty.
  return any;
}

bool MayOpenProcess(pid_t pid, bool* gone) {
  *gone = false;
  uid_t owner = 0;
  if (!ProcessExists(pid) || !ProcessOwner(pid, &owner)) {
    *gone = true;
    return false;
  }
  return geteuid() == 0 || owner == getuid();
}

}  // namespace processes
