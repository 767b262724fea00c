// Puts the terminal back the way the program found it, whatever way the
// program ends: a normal exit, Ctrl+C, a termination request or a crash.
//
// While armed, handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT write the restore sequence, reset the terminal
// modes, reinstate the handler that was there before and raise the signal
// again, so the process still ends the way that signal ends it. An exit
// handler does the same for exit() without a restore by the owner.
//
// Process-wide: one terminal at a time. Arm and disarm from one thread.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

// `fd` is the terminal, `modes` what to set on it again, `sequence` what to
// write first (leave the alternate screen, show the cursor, stop mouse
// reports ...). The sequence is copied; at most 511 bytes are kept.
void ArmTerminalRestore(int fd, const termios& modes, std::string_view sequence);
// Replaces the sequence, for when it is known only after arming (the handlers
// must be in place before the terminal library starts, or it installs its own
// that end the process with a plain exit instead of the signal).
void SetTerminalRestoreSequence(std::string_view sequence);
// The owner restored the terminal itself: forget the state, drop the handlers.
void DisarmTerminalRestore();
// Restores now if armed, once; safe inside a signal handler.
void RestoreTerminalNow();
bool TerminalRestoreArmed();

// Suspend (Ctrl+Z, SIGTSTP): while armed, the terminal is restored as for an
// exit and the process stops; when it is continued (fg), the terminal gets
// `programModes` and `resumeSequence` back (enter the alternate screen, mouse
// reports on ...) and `onResume` runs, inside the signal handler, to have the
// whole screen drawn again. Install before the terminal library starts, as
// for the restore handlers. Removed by DisarmTerminalRestore().
void SetTerminalSuspend(const termios& programModes, std::string_view resumeSequence, void (*onResume)());

// Writes all `length` bytes to `fd`, retrying after interruptions; gives up
// quietly on an error. Safe inside a signal handler.
void WriteAllToFd(int fd, const char* data, size_t length);
