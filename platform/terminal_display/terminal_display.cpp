/*
 * Runs the terminal as a display: frames go out as cells, and terminal events come back as window
 * input. Compose builds the cells, adds the marks that help without colours or a mouse, and finds
 * the cursor's place; Present sends the result to the terminal. WaitForInput translates events
 * with the layout kept from the last Compose, so a click is matched to the picture last composed.
 * Open has to succeed first, since without a terminal the other calls that need one do nothing.
 */
#include "platform/terminal_display/terminal_display.h"

#include <algorithm>

#include "platform/display/select.h"
#include "platform/terminal/narrow_cells.h"
#include "platform/terminal/screen_fit.h"
#include "platform/terminal_display/input_translate.h"
#include "platform/terminal_display/surface_picture.h"
#include "platform/windows/display_link.h"

namespace display {

bool TerminalDisplay::Open(InputSink* input, std::string* error) {
  input_ = input;
  io_ = TerminalIo::Open(error);
  if (io_ != nullptr) narrow_ = !io_->utf8();
  return io_ != nullptr;
}

// Uses the tightest squeeze for the width: at 6.5 pixels per column and 13 per row, 80 x 24 cells
// make a screen of 520 x 312 pixels.
SIZE TerminalDisplay::ScreenSize() const {
  if (!io_) return SIZE{0, 0};
  return SIZE{WidestPixelsFor(io_->columns()), io_->rows() * kCellPixelHeight};
}

// The order matters: the focus search reads the finished cells, so it comes after the check marks
// are bracketed and before the busy mark, whose text could be taken for a label. The returned
// cells are overwritten by the next call.
const CellScreen& TerminalDisplay::Compose(const Frame& frame, int columns, int rows) {
  if (cells_.columns() != columns || cells_.rows() != rows) cells_.Resize(columns, rows);
  layout_ = ComposeScreen(frame, cells_);
  // The focus search is skipped when the windows do not fit, so an old cursor place must be
  // cleared here.
  cursorColumn_ = cursorRow_ = -1;
  if (layout_.fits) MarkDefaultButton(frame, layout_, cells_);
  if (narrow_) BracketCheckMarks(cells_);
  if (layout_.fits) FindFocusCell(frame, layout_, cells_, &cursorColumn_, &cursorRow_);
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
        // Checked before translation, because a layout that does not fit holds no window grids to
        // place a click on.
        if (RefusedWhileTooSmall(e, layout_)) {
          io_->Bell();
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
// The comma expression yields a value to initialise, which makes the registration run during
// static initialisation.
const bool registered = (RegisterDisplay("terminal", &MakeTerminalDisplay), true);
}  // namespace

}  // namespace display

void DrawBusyMark(CellScreen& cells) {
  static constexpr char kMark[] = " ⧗ busy ";
  // Eight cells wide but longer in bytes, as the hourglass takes three in UTF-8; the width
  // therefore cannot be taken from the array's size.
  const int width = 8;
  if (cells.columns() < width || cells.rows() < 1) return;
  // Below a centred window whenever the terminal has a row to spare.
  cells.PutText(cells.columns() - width, cells.rows() - 1, kMark, CellStyle{kDefaultColor, kDefaultColor, kAttrReverse});
}

namespace {

// Where the caret of a focused edit shows: its one highlighted cell, or the
// cell after a highlighted selection (where typing goes on); the first cell
// inside the frame when nothing is highlighted.
void CaretCell(const CellScreen& cells, int c0, int r0, int c1, int r1, int* column, int* row) {
  // Cells hold 0xRRGGBB while system colours keep red in the low byte, so the colour is converted
  // before it is compared.
  const uint32_t highlight = SurfacePicture::ToRgb(GetSysColor(COLOR_HIGHLIGHT));
  int found = 0;
  for (int y = r0; y <= r1; ++y)
    for (int x = c0; x <= c1; ++x)
      if (cells.at(x, y).bg == highlight) {
        ++found;
        *column = x;
        *row = y;
      }
  // The scan leaves the last highlighted cell in the outputs. One cell is the caret itself; more
  // are a selection, so columns 5 to 8 put the cursor at 9, unless that leaves the control or hits
  // its frame.
  if (found > 1 && *column < c1 && !IsLineCharacter(cells.at(*column + 1, *row).ch)) ++*column;
  if (found > 0) return;
  for (int y = r0; y <= r1; ++y)
    for (int x = c0; x <= c1; ++x)
      if (!IsLineCharacter(cells.at(x, y).ch)) {
        *column = x;
        *row = y;
        return;
      }
}

// The first character of a button's label row (its text is centred
// vertically): a check box's mark, a push button's label.
void LabelCell(const CellScreen& cells, int c0, int labelRow, int c1, int* column, int* row) {
  // When the row holds only blanks and lines, the outputs keep what the caller put there.
  for (int x = c0; x <= c1; ++x)
    if (cells.at(x, labelRow).ch != U' ' && !IsLineCharacter(cells.at(x, labelRow).ch)) {
      *column = x;
      *row = labelRow;
      return;
    }
}

// The cells of window `hwnd`, clipped to the screen; false when none.
bool CellsOf(HWND hwnd, const ComposedScreen& layout, const CellScreen& cells, int* c0, int* r0, int* c1, int* r1) {
  // The right and bottom edges are exclusive, hence the last pixel is one less. The grid is that
  // of the top-level window, since a child's cells were drawn on it. A control wholly off the
  // screen ends up with its first cell after its last, which gives false.
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return false;
  const CellMapping& grid = layout.MappingOf(GetAncestorTopLevel(hwnd));
  *c0 = std::max(grid.ColumnOf(r.left), 0);
  *c1 = std::min(grid.ColumnOf(r.right - 1), cells.columns() - 1);
  *r0 = std::max(grid.RowOf(r.top), 0);
  *r1 = std::min(grid.RowOf(r.bottom - 1), cells.rows() - 1);
  return *c0 <= *c1 && *r0 <= *r1;
}

bool IsClass(HWND hwnd, const char16_t* className) {
  // Longer class names are cut to 15 characters, which cannot make them equal to the short names
  // compared here.
  WCHAR name[16] = {};
  return GetClassName(hwnd, name, 16) != 0 && CString(name).CompareNoCase(className) == 0;
}

HWND ActiveWindow(const display::Frame& frame) {
  HWND active = nullptr;
  for (const auto& w : frame.windows)
    if (w.active) active = w.hwnd;
  return active;
}

}  // namespace

void MarkDefaultButton(const display::Frame& frame, const ComposedScreen& layout, CellScreen& cells) {
  HWND active = ActiveWindow(frame);
  if (active == nullptr) return;
  // The callback captures nothing, so that it converts to a plain function pointer; its result
  // travels through the LPARAM.
  struct Search {
    HWND found = nullptr;
  } search;
  EnumChildWindows(
      active,
      [](HWND child, LPARAM param) -> BOOL {
        // The button type is a number within the mask, not a set of flags: BS_AUTOCHECKBOX (3)
        // contains the bit of BS_DEFPUSHBUTTON (1), so the masked value is compared whole. The
        // first match ends the search.
        if (IsWindowVisible(child) && IsClass(child, u"Button") &&
            (GetWindowLong(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
          reinterpret_cast<Search*>(param)->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  int c0, r0, c1, r1;
  if (search.found == nullptr || !CellsOf(search.found, layout, cells, &c0, &r0, &c1, &r1)) return;
  for (int y = r0; y <= r1; ++y)
    for (int x = c0; x <= c1; ++x)
      if (cells.at(x, y).ch != U' ') cells.at(x, y).attrs |= kAttrBold;
}

void FindFocusCell(const display::Frame& frame, const ComposedScreen& layout, const CellScreen& cells, int* column,
                   int* row) {
  *column = *row = -1;
  HWND active = ActiveWindow(frame);
  if (active == nullptr) return;
  // GetFocus would report only the calling thread's focus, so the thread that owns the active
  // window is asked about instead.
  HWND focus = display_link::FocusOfThread(GetWindowThreadProcessId(active, nullptr));
  int c0, r0, c1, r1;
  if (focus == nullptr || !IsWindowVisible(focus) || !CellsOf(focus, layout, cells, &c0, &r0, &c1, &r1)) return;
  if (IsClass(focus, u"Edit"))
    CaretCell(cells, c0, r0, c1, r1, column, row);
  else if (IsClass(focus, u"Button")) {
    RECT r;
    GetWindowRect(focus, &r);
    // The middle pixel of the centred text picks the label's row. With a character height of 13, a
    // button from 100 to 126 has its text start at 106 and its middle at 112. The clamp keeps the
    // row inside the button's visible cells; CellsOf has made sure that r0 is not beyond r1.
    int middle = r.top + (r.bottom - r.top - GDI_CHAR_HEIGHT) / 2 + GDI_CHAR_HEIGHT / 2;
    int labelRow = std::clamp(layout.MappingOf(GetAncestorTopLevel(focus)).RowOf(middle), r0, r1);
    LabelCell(cells, c0, labelRow, c1, column, row);
  } else if (IsClass(focus, u"Static")) {
    LabelCell(cells, c0, r0, c1, column, row);  // a scrolling text: its first line
  }
}
