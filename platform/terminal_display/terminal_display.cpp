#include "platform/terminal_display/terminal_display.h"

#include "platform/display/select.h"
#include "platform/terminal/screen_fit.h"
#include "platform/terminal_display/input_translate.h"
#include "platform/terminal_display/surface_picture.h"
#include "platform/windows/display_link.h"

namespace display {

bool TerminalDisplay::Open(InputSink* input, std::string* error) {
  input_ = input;
  io_ = TerminalIo::Open(error);
  return io_ != nullptr;
}

SIZE TerminalDisplay::ScreenSize() const {
  if (!io_) return SIZE{0, 0};
  return SIZE{WidestPixelsFor(io_->columns()), io_->rows() * kCellPixelHeight};
}

const CellScreen& TerminalDisplay::Compose(const Frame& frame, int columns, int rows) {
  if (cells_.columns() != columns || cells_.rows() != rows) cells_.Resize(columns, rows);
  layout_ = ComposeScreen(frame, cells_);
  cursorColumn_ = cursorRow_ = -1;
  if (layout_.fits) FindCaretCell(frame, layout_, cells_, &cursorColumn_, &cursorRow_);
  if (frame.waitCursor) DrawBusyMark(cells_);
  return cells_;
}

void TerminalDisplay::Present(const Frame& frame) {
  if (!io_) return;
  const CellScreen& cells = Compose(frame, io_->columns(), io_->rows());
  io_->Present(cells, cursorColumn_, cursorRow_);
}

void TerminalDisplay::WaitForInput(int timeoutMs) {
  if (!io_) return;
  std::vector<TermEvent> events;
  switch (io_->Wait(timeoutMs, events)) {
    case TerminalIo::WaitResult::Input:
      for (const TermEvent& e : events) {
        if (e.key == TermKey::Char && e.ch == U'l' && e.modifiers == kModCtrl) {
          // Ctrl+L: the terminal's picture may be spoilt (another program
          // wrote to it); forget it and draw every cell again.
          io_->Invalidate();
          input_->Redraw();
          continue;
        }
        DeliverInput(TranslateTermEvent(e, layout_), *input_);
      }
      break;
    case TerminalIo::WaitResult::Resized:
      input_->Resized(ScreenSize());
      break;
    case TerminalIo::WaitResult::Closed:
      // Nobody is left at the terminal: ask the front window to close, once.
      if (!inputClosed_) input_->Close();
      inputClosed_ = true;
      break;
    case TerminalIo::WaitResult::Woken:
    case TerminalIo::WaitResult::TimedOut:
      break;
  }
}

void TerminalDisplay::Wake() {
  if (io_) io_->Wake();
}

void TerminalDisplay::Bell() {
  if (io_) io_->Bell();
}

void TerminalDisplay::Close() {
  if (io_) io_->Restore();
}

std::unique_ptr<Display> MakeTerminalDisplay() { return std::make_unique<TerminalDisplay>(); }

namespace {
const bool registered = (RegisterDisplay("terminal", &MakeTerminalDisplay), true);
}  // namespace

}  // namespace display

void DrawBusyMark(CellScreen& cells) {
  static constexpr char kMark[] = " ⧗ busy ";
  const int width = 8;
  if (cells.columns() < width || cells.rows() < 1) return;
  // Below a centred window whenever the terminal has a row to spare.
  cells.PutText(cells.columns() - width, cells.rows() - 1, kMark, CellStyle{kDefaultColor, kDefaultColor, kAttrReverse});
}

void FindCaretCell(const display::Frame& frame, const ComposedScreen& layout, const CellScreen& cells, int* column,
                   int* row) {
  *column = *row = -1;
  HWND active = nullptr;
  for (const auto& w : frame.windows)
    if (w.active) active = w.hwnd;
  if (active == nullptr) return;
  HWND focus = display_link::FocusOfThread(GetWindowThreadProcessId(active, nullptr));
  WCHAR name[16] = {};
  if (focus == nullptr || GetClassName(focus, name, 16) == 0 || CString(name).CompareNoCase(u"Edit") != 0) return;
  RECT r;
  if (!GetWindowRect(focus, &r)) return;
  // The edit shows its caret as one highlighted cell; a longer highlighted
  // run is a selection, shown as it is.
  const uint32_t highlight = SurfacePicture::ToRgb(GetSysColor(COLOR_HIGHLIGHT));
  int found = 0;
  for (int y = layout.mapping.RowOf(r.top); y <= layout.mapping.RowOf(r.bottom - 1); ++y)
    for (int x = layout.mapping.ColumnOf(r.left); x <= layout.mapping.ColumnOf(r.right - 1); ++x)
      if (cells.Contains(x, y) && cells.at(x, y).bg == highlight) {
        ++found;
        *column = x;
        *row = y;
      }
  if (found != 1) *column = *row = -1;
}
