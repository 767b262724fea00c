// The terminal display: shows the composed screen in the terminal and turns
// the terminal's keys and clicks into the window system's input.
//
// Runs on the display server's thread (display.h): Present() turns the
// screen into cells and writes the cells that changed, WaitForInput() reads
// the keyboard and the mouse. The screen it asks for is 6.5 pixels per
// column wide, the most a cell may be squeezed to, so a window as wide as
// the terminal can show is never cut off by the screen's edge; the windows
// are then centred in the terminal at 6 pixels per cell when they fit.
#pragma once

#include <memory>
#include <string>

#include "platform/display/display.h"
#include "platform/terminal/terminal_io.h"
#include "platform/terminal_display/screen_composer.h"

namespace display {

class TerminalDisplay : public Display {
 public:
  const char* Name() const override { return "terminal"; }
  bool Open(InputSink* input, std::string* error) override;
  SIZE ScreenSize() const override;
  bool WantsFrames() const override { return true; }
  void Present(const Frame& frame) override;
  void WaitForInput(int timeoutMs) override;
  void Wake() override;
  void Close() override;
  void Bell() override;

  // What Present() shows on a terminal of `columns` x `rows`, without a
  // terminal: the cells, and where the cursor goes ((-1, -1) for nowhere).
  const CellScreen& Compose(const Frame& frame, int columns, int rows);
  int cursorColumn() const { return cursorColumn_; }
  int cursorRow() const { return cursorRow_; }

 private:
  std::unique_ptr<TerminalIo> io_;
  InputSink* input_ = nullptr;
  CellScreen cells_;
  ComposedScreen layout_;
  int cursorColumn_ = -1;
  int cursorRow_ = -1;
  bool inputClosed_ = false;
  bool narrow_ = false;  // the locale is not UTF-8
};

std::unique_ptr<Display> MakeTerminalDisplay();

}  // namespace display

// The busy mark shown while the wait cursor is set: the bottom-right corner.
void DrawBusyMark(CellScreen& cells);
// Shows the active window's default push button in bold, so that it stands
// out also where the terminal has no colours.
void MarkDefaultButton(const display::Frame& frame, const ComposedScreen& layout, CellScreen& cells);
// Where the terminal cursor goes, so that screen readers and braille displays
// follow the focus: the caret of the focused edit control, the mark of a
// focused check box, the label of a focused push button; (-1, -1) where
// nothing takes input.
void FindFocusCell(const display::Frame& frame, const ComposedScreen& layout, const CellScreen& cells,
                   int* column, int* row);
