// Where the peers' sockets live, and clearing away those of ended processes.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/state_dir.h"
#include "platform/window_peers/peer_protocol.h"

namespace window_peers {
namespace {

std::mutex g_problemMutex;
std::string& ProblemText() {
  static auto* text = new std::string;  // outlives static destruction: exit handlers may ask
  return *text;
}

void SetProblem(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_problemMutex);
  ProblemText() = text;
}

}  // namespace

std::string SocketDirectory(bool create) {
  std::string error;
  bool exists = true;
  std::string state = create ? DeviceStateDir(&error) : ExistingDeviceStateDir(&error, &exists);
  if (state.empty() || !exists) {
    SetProblem(error);
    return std::string();
  }
  std::string dir = state + "/windows";
  if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    SetProblem("cannot create " + dir + ": " + std::strerror(errno));
    return std::string();
  }
  struct stat st;
  if (!create && lstat(dir.c_str(), &st) != 0 && errno == ENOENT) {
    SetProblem(std::string());
    return std::string();  // nobody serves yet
  }
  // Whoever may write here may put a socket of their own in a process's place.
  if (!IsTrustedDirectory(dir, &error)) {
    SetProblem(error);
    return std::string();
  }
  SetProblem(std::string());
  return dir;
}

std::string SocketPath(const std::string& directory, uint32_t pid) {
  std::string path = directory + "/" + std::to_string(pid);
  return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : std::string();
}

bool NobodyListens(const std::string& path) {
  // Only sockets: anything else here is not ours to remove.
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  // Non-blocking: a live peer with a full backlog answers EAGAIN, not a wait.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
  close(fd);
  return refused;
}

void RemoveDeadSockets(const std::string& directory) {
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) return;
  while (dirent* entry = readdir(d)) {
    char* end = nullptr;
    unsigned long pid = strtoul(entry->d_name, &end, 10);
    if (entry->d_name[0] == 0 || *end != 0 || pid == 0) continue;
    std::string path = directory + "/" + entry->d_name;
    if (NobodyListens(path)) unlink(path.c_str());
  }
  closedir(d);
}

std::string PeerDirectoryProblem() {
  std::lock_guard<std::mutex> lock(g_problemMutex);
  return ProblemText();
}

}  // namespace window_peers
