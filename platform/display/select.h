// Choosing the display: DEVICE_DISPLAY=terminal|headless; without it, a
// terminal on standard input and output means the terminal display.
#pragma once

#include <memory>
#include <string>

#include "platform/display/display.h"

namespace display {

using Factory = std::unique_ptr<Display> (*)();
// Makes a display available by name ("terminal" registers itself this way).
void RegisterDisplay(const char* name, Factory factory);

// Which display to use for a DEVICE_DISPLAY value (null when unset) and
// whether standard input and output are a terminal; false with the one-line
// message when there is none to use.
bool ChooseDisplay(const char* setting, bool terminal, std::string* name, std::string* error);

// Starts the display the environment asks for. False with a one-line message
// saying what to set when there is none (the program then exits with code 2).
bool StartDisplayFromEnvironment(std::string* error);

// Whether the display the environment asks for lets a person see windows and
// answer them (the headless display does not: nothing is shown and no key can
// reach it). False with a one-line message saying why and what to do.
bool PersonCanUseDisplay(std::string* error);

}  // namespace display
