#include "tools/dlgtest/dialog_runner.h"

#include "platform/controls/commctrl.h"
#include "platform/display/desktop.h"
#include "platform/terminal/screen_fit.h"
#include "platform/terminal_display/terminal_display.h"
#include "platform/terminal_display/screen_composer.h"
#include "platform/windows/display_link.h"

namespace {

// A dialog without a program behind it: OK and Cancel (also Enter and
// Escape, which the dialog manager turns into them) end it.
INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void PumpUntilIdle() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

namespace {

HWND OpenPainted(const DialogTemplate& dialog, void (*prepare)(HWND dialog)) {
  RegisterStandardControls();
  HWND hwnd = CreateDialogIndirectParam(nullptr, &dialog, nullptr, &DialogProc, 0);
  if (hwnd == nullptr) return nullptr;
  // Shown also without WS_VISIBLE in the template, as a modal run shows it.
  ShowWindow(hwnd, SW_SHOW);
  if (prepare != nullptr) prepare(hwnd);
  PumpUntilIdle();
  return hwnd;
}

void Close(HWND hwnd) {
  DestroyWindow(hwnd);
  PumpUntilIdle();
}

}  // namespace

CellScreen SnapshotDialog(const DialogTemplate& dialog, void (*prepare)(HWND dialog)) {
  HWND hwnd = OpenPainted(dialog, prepare);
  CellScreen cells;
  for (const auto& view : display_link::SnapshotTopLevel())
    if (view.hwnd == hwnd) cells = ComposeWindowAlone(view);
  if (hwnd != nullptr) Close(hwnd);
  return cells;
}

SIZE TerminalScreenPixels(int columns, int rows) { return SIZE{WidestPixelsFor(columns), rows * kCellPixelHeight}; }

CellScreen RenderScreenOnTerminal(int columns, int rows) {
  display::TerminalDisplay terminal;
  // What the display server does: every window's picture on one screen.
  return terminal.Compose(display::SnapshotFrame(), columns, rows);
}

CellScreen RenderDialogOnTerminal(const DialogTemplate& dialog, void (*prepare)(HWND dialog), int columns,
                                  int rows) {
  display_link::SetScreenSize(TerminalScreenPixels(columns, rows));
  HWND hwnd = OpenPainted(dialog, prepare);
  CellScreen cells = RenderScreenOnTerminal(columns, rows);
  if (hwnd != nullptr) Close(hwnd);
  return cells;
}

INT_PTR RunDialog(const DialogTemplate& dialog) {
  RegisterStandardControls();
  return DialogBoxIndirectParam(nullptr, &dialog, nullptr, &DialogProc, 0);
}
