// The real terminal: ncurses (through terminfo) for setting it up and for
// output, raw bytes from standard input for keys and mouse reports.
//
// Output: Present() compares the new screen with the one it wrote last and
// hands ncurses only the changed spans. Input: Wait() polls standard input,
// a wake-up pipe and the resize signal; the bytes go through TermKeyParser,
// whose lone-Escape time-out is driven by poll() time-outs.
//
// Ctrl+Z (SIGTSTP) gives the terminal back as an exit does; when continued
// the terminal is taken again and Wait() reports Resized, so everything is
// drawn anew.
//
// One TerminalIo at a time per process. Present(), Bell() and Wait() belong
// to one thread (the display's); Wake() may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/cell_screen.h"
#include "platform/terminal/key_parser.h"

class TerminalIo {
 public:
  enum class WaitResult {
    Input,     // `events` got at least one event
    Resized,   // the terminal changed size: columns()/rows() are new, redraw
    Woken,     // Wake() was called
    TimedOut,
    Closed,    // standard input ended or the terminal went away
  };

  // Takes over the terminal on standard input and output. Returns null with
  // `error` set when they are not a terminal or TERM names no usable one.
  static std::unique_ptr<TerminalIo> Open(std::string* error);
  ~TerminalIo();
  TerminalIo(const TerminalIo&) = delete;
  TerminalIo& operator=(const TerminalIo&) = delete;

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int colorCount() const { return colorCount_; }
  bool utf8() const { return utf8_; }

  // Writes what changed since the last Present(); puts the cursor at
  // (column, row), or hides it when column is negative. A screen of another
  // size than the terminal is drawn clipped.
  void Present(const CellScreen& screen, int cursorColumn = -1, int cursorRow = -1);
  // Cells written by the last Present(), for tests and measurements.
  int lastWrittenCells() const { return lastWrittenCells_; }
  // Forgets what is on the terminal, so the next Present() writes everything.
  void Invalidate();

  // Waits up to `timeoutMs` (negative: without limit) for input, a resize,
  // a Wake() or the end of input. The end of input is reported once; later
  // waits only await resizes, Wake() and the time-out.
  WaitResult Wait(int timeoutMs, std::vector<TermEvent>& events);
  void Wake();

  // The terminal's bell, or its visible flash when it has no bell.
  void Bell();

  // Gives the terminal back (also done by the destructor). Idempotent.
  void Restore();

 private:
  TerminalIo() = default;
  bool Start(std::string* error);
  void ApplySize();
  void WriteCell(int column, int row, const Cell& cell);
  // Attributes (curses attr_t bits) standing in for colours.
  uint32_t MonochromeAttributes(const Cell& cell, bool text) const;
  // `wanted` limited to what the terminal has, reverse video replaced.
  uint32_t Offered(uint32_t wanted) const;
  int PaletteIndex(uint32_t rgb);
  int PairFor(uint32_t fg, uint32_t bg, bool* merged);

  struct State;
  std::unique_ptr<State> state_;
  int columns_ = 0;
  int rows_ = 0;
  int colorCount_ = 0;        // 0 without colours (none, or NO_COLOR)
  uint32_t attributes_ = 0;  // the video attributes the terminal has
  int lastWrittenCells_ = 0;
  bool utf8_ = false;
  bool mouse_ = false;
  std::atomic<bool> active_{false};
  bool inputClosed_ = false;
  CellScreen front_;
  bool frontValid_ = false;
  TermKeyParser parser_;
};
