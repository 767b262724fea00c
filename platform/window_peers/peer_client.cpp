// Asks the other processes of the device about their windows, and registers
// the service through which the window system reaches them.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/winerror.h"
#include "platform/window_peers/peer_protocol.h"
#include "platform/windows/foreign_windows.h"
#include "platform/windows/winuser.h"

namespace window_peers {
namespace {

// A socket whose process has ended is removed; one whose process lives but
// does not answer is only skipped.
void ForgetIfStale(const std::string& path) {
  if (NobodyListens(path)) unlink(path.c_str());
}

// The peer at the other end is the process the name promised, and this user's
// or root's: a name alone proves nothing.
bool PeerIs(int fd, uint32_t pid) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  return static_cast<uint32_t>(cred.pid) == pid && (cred.uid == geteuid() || cred.uid == 0);
}

int Connect(uint32_t pid) {
  std::string dir = SocketDirectory(false);
  std::string path = dir.empty() ? std::string() : SocketPath(dir, pid);
  if (path.empty()) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    bool refused = errno == ECONNREFUSED;
    close(fd);
    if (refused) ForgetIfStale(path);
    return -1;
  }
  if (!PeerIs(fd, pid)) {
    close(fd);
    return -1;
  }
  // A peer that hangs costs at most a few seconds; a busy machine may well
  // keep a live one from answering within one.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  return fd;
}

bool Exchange(uint32_t pid, const Request& request, std::vector<char>* fixedReply, std::vector<WindowRecord>* list) {
  int fd = Connect(pid);
  if (fd < 0) return false;
  bool ok = send(fd, &request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request);
  if (ok && list != nullptr) {
    uint32_t count = 0;
    ok = recv(fd, &count, sizeof count, MSG_WAITALL) == static_cast<ssize_t>(sizeof count) && count <= kMaxWindows;
    if (ok && count > 0) {
      list->resize(count);
      ssize_t want = static_cast<ssize_t>(count * sizeof(WindowRecord));
      ok = recv(fd, list->data(), static_cast<size_t>(want), MSG_WAITALL) == want;
    }
  }
  if (ok && fixedReply != nullptr) {
    ssize_t want = static_cast<ssize_t>(fixedReply->size());
    ok = recv(fd, fixedReply->data(), fixedReply->size(), MSG_WAITALL) == want;
  }
  close(fd);
  return ok;
}

std::vector<uint32_t> PeerProcesses() {
  std::vector<uint32_t> pids;
  std::string dir = SocketDirectory(false);
  if (dir.empty()) return pids;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return pids;
  uint32_t self = static_cast<uint32_t>(getpid());
  while (dirent* entry = readdir(d)) {
    char* end = nullptr;
    unsigned long pid = strtoul(entry->d_name, &end, 10);
    if (entry->d_name[0] == 0 || *end != 0 || pid == 0 || pid > 0x3FFFFFFFul || pid == self) continue;
    pids.push_back(static_cast<uint32_t>(pid));
  }
  closedir(d);
  return pids;
}

void Enumerate(std::vector<HWND>* out) {
  if (t_ownWindowsOnly) return;
  for (uint32_t pid : PeerProcesses()) {
    std::vector<WindowRecord> records;
    if (!Exchange(pid, Request{kList, 0, 0, 0}, nullptr, &records)) continue;
    for (const WindowRecord& r : records) out->push_back(MakeForeignWindowHandle(pid, r.handle));
  }
}

DWORD Owner(HWND hwnd, LPDWORD processId) {
  uint32_t pid = ForeignWindowProcess(hwnd);
  std::vector<WindowRecord> records;
  if (!Exchange(pid, Request{kList, 0, 0, 0}, nullptr, &records)) return 0;
  for (const WindowRecord& r : records) {
    if (r.handle != ForeignWindowLocalValue(hwnd)) continue;
    if (processId != nullptr) *processId = pid;
    return r.thread;
  }
  return 0;
}

BOOL Post(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_CLOSE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<char> reply(2 * sizeof(uint32_t));
  if (!Exchange(ForeignWindowProcess(hwnd), Request{kClose, ForeignWindowLocalValue(hwnd), message, 0}, &reply,
                nullptr)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  uint32_t answer[2];
  std::memcpy(answer, reply.data(), sizeof answer);
  if (answer[0] == 0) SetLastError(answer[1]);
  return answer[0] != 0 ? TRUE : FALSE;
}

const ForeignWindowService kService{StartServing, Enumerate, Owner, Post};

// Registered at start-up; the library is linked whole for this.
[[maybe_unused]] const bool g_registered = (SetForeignWindowService(&kService), true);

}  // namespace
}  // namespace window_peers
