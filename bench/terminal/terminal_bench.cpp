// What one terminal frame costs: the configuration dialog's screen turned
// into cells (done for every change, up to 20 times a second while a marquee
// runs), and the comparison that picks the cells to write.
#include <benchmark/benchmark.h>

#include "platform/controls/commctrl.h"
#include "platform/display/desktop.h"
#include "platform/terminal/screen_fit.h"
#include "platform/terminal_display/terminal_display.h"
#include "platform/windows/display_link.h"
#include "tools/dlgtest/script_loader.h"

namespace {

INT_PTR Proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The screen the display server composes for the open dialog, on a terminal
// of `columns` x `rows`.
struct DialogScreen {
  display::Frame frame;

  DialogScreen(int columns, int rows) {
    static ResourceSet set;
    std::string error;
    if (set.dialogs.empty() &&
        !LoadResourceScript(std::string(QUINTARA_SOURCE_DIR) + "/resources/kalVNCCfg.rc", &set, &error))
      abort();
    RegisterStandardControls();
    display_link::SetScreenSize(SIZE{WidestPixelsFor(columns), rows * kCellPixelHeight});
    HWND dialog = CreateDialogIndirectParam(nullptr, &set.dialogs[30005], nullptr, &Proc, 0);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    // The surfaces outlive the window: the frame shares them.
    frame = display::SnapshotFrame();
    DestroyWindow(dialog);
  }
};

void BM_ComposeDialogIntoCells(benchmark::State& state) {
  int columns = static_cast<int>(state.range(0));
  DialogScreen dialog(columns, 24);
  display::TerminalDisplay terminal;
  for (auto _ : state) benchmark::DoNotOptimize(terminal.Compose(dialog.frame, columns, 24).at(0, 0));
}
BENCHMARK(BM_ComposeDialogIntoCells)->Arg(86)->Arg(80)->Unit(benchmark::kMicrosecond);

void BM_DiffOneChangedRow(benchmark::State& state) {
  CellScreen before(86, 24), after(86, 24);
  after.Fill(10, 4, 36, 1, Cell{U' ', 0, 0x000080, 0});
  for (auto _ : state) benchmark::DoNotOptimize(DiffScreens(before, after));
}
BENCHMARK(BM_DiffOneChangedRow);

}  // namespace
