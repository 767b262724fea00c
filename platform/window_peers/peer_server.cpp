// Answers other processes' questions about this process's top-level windows,
// on a thread of its own that lives as long as the process, each question on
// a thread of its own.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/winerror.h"
#include "platform/windows/foreign_windows.h"
#include "platform/windows/winuser.h"
#include "platform/window_peers/peer_protocol.h"

namespace window_peers {
namespace {

std::string g_socketPath;
pid_t g_serving = 0;

// Held while a request is answered. A close request can end this process
// before its answer is out (the window closes, the program returns); the
// exit handler waits for the answer. Never destroyed: exit handlers use it.
std::mutex& AnswerLock() {
  static auto* m = new std::mutex;
  return *m;
}

// A child forked without a new program runs the exit handlers too: only the
// process that made the socket removes it.
void RemoveSocket() {
  if (g_socketPath.empty() || getpid() != g_serving) return;
  std::lock_guard<std::mutex> answered(AnswerLock());
  unlink(g_socketPath.c_str());
}

bool SendAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::vector<WindowRecord> OwnWindows() {
  std::vector<WindowRecord> records;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        if (IsForeignWindowHandle(h)) return TRUE;
        auto* out = reinterpret_cast<std::vector<WindowRecord>*>(p);
        if (out->size() < kMaxWindows)
          out->push_back(WindowRecord{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)),
                                      GetWindowThreadProcessId(h, nullptr)});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&records));
  return records;
}

void Answer(int fd) {
  timeval limit{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  Request request{};
  if (recv(fd, &request, sizeof request, MSG_WAITALL) != static_cast<ssize_t>(sizeof request)) return;
  std::lock_guard<std::mutex> answering(AnswerLock());
  if (request.op == kList) {
    std::vector<WindowRecord> records = OwnWindows();
    uint32_t count = static_cast<uint32_t>(records.size());
    if (SendAll(fd, &count, sizeof count) && count > 0) SendAll(fd, records.data(), count * sizeof(WindowRecord));
  } else if (request.op == kClose) {
    uint32_t reply[2] = {0, ERROR_INVALID_WINDOW_HANDLE};
    HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.handle));
    bool topLevel = false;
    for (const WindowRecord& r : OwnWindows()) topLevel = topLevel || r.handle == request.handle;
    if (request.message != WM_CLOSE) {
      reply[1] = ERROR_ACCESS_DENIED;
    } else if (topLevel && PostMessage(target, WM_CLOSE, 0, 0)) {
      reply[0] = 1;
      reply[1] = 0;
    }
    SendAll(fd, reply, sizeof reply);
  }
}

// Connections being answered. Each has a thread of its own, so a peer that
// connects and says nothing delays nobody else; beyond the limit a
// connection is closed at once.
constexpr int kMaxAnswering = 32;
std::atomic<int> g_answering{0};

// Only this user and root may ask; the socket's mode says the same, this
// holds even where the mode was changed.
bool MayAsk(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred &&
         (cred.uid == geteuid() || cred.uid == 0);
}

void AnswerAndClose(int fd) {
  t_ownWindowsOnly = true;
  Answer(fd);
  close(fd);
  --g_answering;
}

void Serve(int listener) {
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      int error = errno;
      if (error == EMFILE || error == ENFILE) usleep(10000);  // a moment for descriptors to free up
      if (error == EINTR || error == ECONNABORTED || error == EMFILE || error == ENFILE) continue;
      return;
    }
    if (!MayAsk(fd) || g_answering.load() >= kMaxAnswering) {
      close(fd);
      continue;
    }
    ++g_answering;
    try {
      std::thread(AnswerAndClose, fd).detach();
    } catch (const std::system_error&) {
      --g_answering;
      close(fd);
    }
  }
}

}  // namespace

thread_local bool t_ownWindowsOnly = false;

void StartServing() {
  std::string dir = SocketDirectory(true);
  // Processes that were killed could not take their sockets with them.
  if (!dir.empty()) RemoveDeadSockets(dir);
  std::string path = dir.empty() ? std::string() : SocketPath(dir, static_cast<uint32_t>(getpid()));
  // Without a usable directory this process's windows stay its own.
  if (path.empty()) return;
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // A socket left by an earlier process with this id is stale.
  unlink(path.c_str());
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
    close(listener);
    return;
  }
  chmod(path.c_str(), 0600);
  g_socketPath = path;
  g_serving = getpid();
  std::atexit(RemoveSocket);
  std::thread(Serve, listener).detach();
}

}  // namespace window_peers
