#include "platform/terminal_display/terminal_display.h"

#include "platform/terminal/screen_fit.h"
#include "platform/terminal_display/input_translate.h"
#include "platform/windows/winuser.h"

namespace {

// How often the wait cursor is looked at: setting it sends no notice.
constexpr int kCursorPollMs = 200;

bool WaitCursorShown() { return GetCursor() != nullptr && GetCursor() == LoadCursor(nullptr, IDC_WAIT); }

}  // namespace

std::unique_ptr<TerminalDisplay> TerminalDisplay::Start(std::string* error) {
  std::unique_ptr<TerminalDisplay> display(new TerminalDisplay());
  display->io_ = TerminalIo::Open(error);
  if (!display->io_) return nullptr;
  display->SyncScreenSize();
  display_link::SetListener(display.get());
  display->thread_ = std::thread([d = display.get()] { d->Run(); });
  return display;
}

TerminalDisplay::~TerminalDisplay() { Stop(); }

void TerminalDisplay::Stop() {
  if (!io_) return;
  display_link::SetListener(nullptr);
  stop_ = true;
  io_->Wake();
  if (thread_.joinable()) thread_.join();
  io_->Restore();
  io_.reset();
}

void TerminalDisplay::WindowsChanged() {
  dirty_ = true;
  io_->Wake();
}

void TerminalDisplay::SyncScreenSize() {
  display_link::SetScreenSize(SIZE{io_->columns() * kCellPixelWidth, io_->rows() * kCellPixelHeight});
}

void TerminalDisplay::Redraw(CellScreen& screen, bool busy) {
  if (screen.columns() != io_->columns() || screen.rows() != io_->rows()) screen.Resize(io_->columns(), io_->rows());
  layout_ = ComposeWindows(display_link::SnapshotTopLevel(), screen);
  if (busy) DrawBusyMark(screen);
  io_->Present(screen);
}

void TerminalDisplay::Run() {
  CellScreen screen;
  bool busy = false;
  bool inputOpen = true;
  while (!stop_) {
    bool nowBusy = WaitCursorShown();
    if (dirty_.exchange(false) || nowBusy != busy) {
      busy = nowBusy;
      Redraw(screen, busy);
    }
    if (!inputOpen) {
      // Without input the windows are still shown until the program ends.
      display_link::WaitForChange(display_link::ChangeCount(), kCursorPollMs);
      dirty_ = true;
      continue;
    }
    std::vector<TermEvent> events;
    switch (io_->Wait(kCursorPollMs, events)) {
      case TerminalIo::WaitResult::Input:
        for (const TermEvent& e : events) DeliverInput(TranslateTermEvent(e, layout_));
        break;
      case TerminalIo::WaitResult::Resized:
        SyncScreenSize();
        dirty_ = true;
        break;
      case TerminalIo::WaitResult::Closed:
        // The person at the terminal is gone: ask the front window to close.
        display_link::RouteClose();
        inputOpen = false;
        break;
      case TerminalIo::WaitResult::Woken:
      case TerminalIo::WaitResult::TimedOut:
        break;
    }
  }
}

void DrawBusyMark(CellScreen& screen) {
  static constexpr char kMark[] = " ⧗ busy ";
  const int width = 8;
  if (screen.columns() < width || screen.rows() < 1) return;
  // The bottom-right corner: below a centred window whenever a row is left.
  screen.PutText(screen.columns() - width, screen.rows() - 1, kMark, CellStyle{kDefaultColor, kDefaultColor, kAttrReverse});
}
