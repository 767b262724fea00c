// The terminal display: shows every thread's top-level windows in the
// terminal and feeds the terminal's keys and clicks back into the window
// system, as the device's window manager would.
//
// One thread of its own composes the windows into cells whenever the window
// system reports a change (or the terminal is resized) and writes only the
// cells that changed; the same thread reads the keyboard and the mouse.
// Start() before the program creates windows, Stop() after the last one is
// gone: Stop() gives the terminal back.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/terminal/terminal_io.h"
#include "platform/terminal_display/screen_composer.h"
#include "platform/windows/display_link.h"

class TerminalDisplay : private display_link::Listener {
 public:
  // Null with `error` set when standard input and output are no usable terminal.
  static std::unique_ptr<TerminalDisplay> Start(std::string* error);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // Ends the display thread and restores the terminal. Idempotent.
  void Stop();

 private:
  TerminalDisplay() = default;
  void WindowsChanged() override;
  void Run();
  void Redraw(CellScreen& screen, bool busy);
  void SyncScreenSize();

  std::unique_ptr<TerminalIo> io_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> dirty_{true};
  ComposedScreen layout_;  // display thread only
};

// The busy mark the display shows while the wait cursor is set.
void DrawBusyMark(CellScreen& screen);
