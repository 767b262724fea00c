/*
 * Reads lines from standard input one byte at a time, and for secrets turns terminal echo off
 * around the read. ReadSecretLine saves the modes, installs the signal handlers and only then
 * changes the terminal; afterwards either the normal path or OnEndingSignal puts the modes back.
 * Both go through RestoreEcho, which acts only while g_echoOff is set.
 */
#include "platform/base/console_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The terminal's modes while echo is off, for the signal handler.
termios g_saved;
volatile sig_atomic_t g_echoOff = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
struct sigaction g_previous[sizeof kEndingSignals / sizeof kEndingSignals[0]];

void RestoreEcho() {
  if (g_echoOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
  g_echoOff = 0;
}

void OnEndingSignal(int sig) {
  RestoreEcho();
  // The signal then does what it would have done.
  signal(sig, SIG_DFL);
  // The signal stays blocked while its handler runs, so the raised one takes its default action
  // once this returns.
  raise(sig);
}

bool ReadLine(std::string* line) {
  line->clear();
  bool any = false;
  for (;;) {
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // A last line without a newline still counts, but a read error gives false even after some
    // characters.
    if (n <= 0) return any && n == 0;
    any = true;
    if (c == '\n') break;
    line->push_back(c);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace

bool StdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }

bool ReadStdinLine(std::string* line) { return ReadLine(line); }

bool ReadSecretLine(const char* prompt, std::string* line) {
  if (!StdinIsTerminal()) return ReadLine(line);
  termios modes;
  bool quiet = tcgetattr(STDIN_FILENO, &modes) == 0;
  if (quiet) {
    g_saved = modes;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &action, &g_previous[i]);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    modes.c_lflag |= ECHONL;
    // Set before the modes change, so a signal between the two steps still restores them.
    g_echoOff = 1;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &modes);
  }
  // Asked only once echo is off, so nothing typed after it can show.
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  bool read = ReadLine(line);
  if (quiet) {
    RestoreEcho();
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &g_previous[i], nullptr);
  }
  if (!read) std::fputc('\n', stderr);
  return read;
}
