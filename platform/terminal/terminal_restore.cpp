/*
 * Keeps one saved terminal state, modes plus an escape sequence, in process-wide storage and
 * writes it back from signal handlers, an exit handler or a direct call. Arming fills the storage,
 * hooks the signals and raises the armed flag last; whichever path first swaps that flag to false
 * does the restoring, so the others find nothing left to do. Suspending borrows the same flag: it
 * is cleared while the process is stopped and set again once the program's modes and resume
 * sequence are back.
 */
#include "platform/terminal/terminal_restore.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

// Suspend: what to put back on continuing. Set before the handler goes in.
termios g_programModes;
char g_resumeSequence[256];
volatile sig_atomic_t g_resumeLength = 0;
void (*g_onResume)() = nullptr;
struct sigaction g_previousSuspend;
bool g_suspendInstalled = false;

void OnFatalSignal(int sig) {
  int saved = errno;
  RestoreTerminalNow();
  for (int i = 0; i < kSignalCount; ++i) {
    // Just this signal's slot goes back; the other handlers stay, and their restore does nothing
    // now that the armed flag is clear.
    if (kSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  errno = saved;
  // Delivered again once this handler returns, now to the previous disposition.
  raise(sig);
}

void OnExit() { RestoreTerminalNow(); }

void InstallSuspendHandler();

void OnSuspend(int) {
  int saved = errno;
  bool restored = g_armed.exchange(false);
  if (restored) {
    WriteAllToFd(g_fd, g_sequence, static_cast<size_t>(g_sequenceLength));
    // Waits for pending output but keeps typed input for the shell, unlike the TCSAFLUSH of a
    // final restore, which discards it.
    tcsetattr(g_fd, TCSADRAIN, &g_modes);
  }
  // Stop for real: the default action, with the signal unblocked, since it
  // is blocked while its own handler runs.
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // The stop needed the default action, so without this the next Ctrl+Z would stop the process
  // with the terminal still in program modes.
  InstallSuspendHandler();
  if (restored) {
    tcsetattr(g_fd, TCSADRAIN, &g_programModes);
    WriteAllToFd(g_fd, g_resumeSequence, static_cast<size_t>(g_resumeLength));
    g_armed.store(true);
    if (g_onResume != nullptr) g_onResume();
  }
  errno = saved;
}

void InstallSuspendHandler() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnSuspend;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

void RestoreHandlers() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace

void ArmTerminalRestore(int fd, const termios& modes, std::string_view sequence) {
  // Rearming without this would save OnFatalSignal as its own predecessor, and raising the signal
  // again would run it in a loop.
  if (g_armed.load()) DisarmTerminalRestore();
  g_fd = fd;
  g_modes = modes;
  SetTerminalRestoreSequence(sequence);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  // atexit has no undo, so OnExit is registered once per process; after a disarm it finds the flag
  // clear.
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
  if (g_suspendInstalled) {
    sigaction(SIGTSTP, &g_previousSuspend, nullptr);
    g_suspendInstalled = false;
  }
  if (!g_armed.exchange(false)) return;
  RestoreHandlers();
}

void SetTerminalSuspend(const termios& programModes, std::string_view resumeSequence, void (*onResume)()) {
  g_programModes = programModes;
  g_resumeLength = 0;
  size_t length = std::min(resumeSequence.size(), sizeof(g_resumeSequence) - 1);
  memcpy(g_resumeSequence, resumeSequence.data(), length);
  g_resumeLength = static_cast<sig_atomic_t>(length);
  g_onResume = onResume;
  if (!g_suspendInstalled) {
    // Saved on the first call after a disarm: a later one, made to update modes and sequence,
    // would read back OnSuspend itself.
    sigaction(SIGTSTP, nullptr, &g_previousSuspend);
    g_suspendInstalled = true;
  }
  InstallSuspendHandler();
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
    // A short write carries on from where it stopped: 8 of 20 bytes written leaves 12 for the next
    // round.
    data += n;
    length -= static_cast<size_t>(n);
  }
}
