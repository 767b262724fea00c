#include "platform/terminal/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Read from signal handlers: plain storage, published through `armed`.
int g_fd = -1;
termios g_modes;
char g_sequence[512];
volatile sig_atomic_t g_sequenceLength = 0;
struct sigaction g_previous[kSignalCount];
std::atomic<bool> g_armed{false};
bool g_exitHandlerInstalled = false;

void OnFatalSignal(int sig) {
  int saved = errno;
  RestoreTerminalNow();
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  errno = saved;
  // Delivered again once this handler returns, now to the previous disposition.
  raise(sig);
}

void OnExit() { RestoreTerminalNow(); }

void RestoreHandlers() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace

void ArmTerminalRestore(int fd, const termios& modes, std::string_view sequence) {
  if (g_armed.load()) DisarmTerminalRestore();
  g_fd = fd;
  g_modes = modes;
  SetTerminalRestoreSequence(sequence);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  if (!g_exitHandlerInstalled) {
    atexit(OnExit);
    g_exitHandlerInstalled = true;
  }
  g_armed.store(true);
}

void SetTerminalRestoreSequence(std::string_view sequence) {
  // Emptied first so a handler running meanwhile never writes a half-copied one.
  g_sequenceLength = 0;
  size_t length = sequence.size() < sizeof(g_sequence) ? sequence.size() : sizeof(g_sequence) - 1;
  memcpy(g_sequence, sequence.data(), length);
  g_sequenceLength = static_cast<sig_atomic_t>(length);
}

void DisarmTerminalRestore() {
  if (!g_armed.exchange(false)) return;
  RestoreHandlers();
}

void RestoreTerminalNow() {
  if (!g_armed.exchange(false)) return;
  WriteAllToFd(g_fd, g_sequence, static_cast<size_t>(g_sequenceLength));
  tcsetattr(g_fd, TCSAFLUSH, &g_modes);
}

bool TerminalRestoreArmed() { return g_armed.load(); }

void WriteAllToFd(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}
