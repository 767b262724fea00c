// The display server: one thread per process that composes every thread's
// top-level windows onto one screen surface and hands input from the display
// to the window system. Started once; lives until the process ends (the
// window system outlives every program object), and gives the display back
// at exit.
#pragma once

#include <memory>
#include <string>

#include "platform/display/display.h"

namespace display {

// Starts the server with `d`. False with `error` when the display cannot open
// or a display runs already.
bool StartServer(std::unique_ptr<Display> d, std::string* error);
bool ServerRunning();
// The running display (null when none). Owned by the server.
Display* CurrentDisplay();
// The input path of the running server (null when none).
InputSink* ServerInput();
// Stops composing and closes the display (restoring the terminal); windows
// keep working without being shown. Bounded: returns within about a second.
void StopServer();

}  // namespace display
