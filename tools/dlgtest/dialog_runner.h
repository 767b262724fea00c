// What dlgtest does with a dialog template once it has one: runs it modally
// on the display, or draws it once into cells.
#pragma once

#include <string>

#include "platform/terminal/cell_screen.h"
#include "platform/windows/winuser.h"

// Creates the dialog hidden from no display, lets it paint, and returns its
// picture in cells at 6 x 13 pixels per cell. `prepare` (may be null) runs
// after creation, before painting: tests use it to set controls.
CellScreen SnapshotDialog(const DialogTemplate& dialog, void (*prepare)(HWND dialog) = nullptr);

// The same dialog as the terminal display shows it on a terminal of
// `columns` x `rows`: the screen the display server composes, turned into
// cells by the terminal display.
CellScreen RenderDialogOnTerminal(const DialogTemplate& dialog, void (*prepare)(HWND dialog), int columns,
                                  int rows);

// The pixel screen the terminal display asks for on a terminal of `columns` x `rows`.
SIZE TerminalScreenPixels(int columns, int rows);

// Every top-level window of the process as the terminal display shows them on
// a terminal of `columns` x `rows`: the screen the display server composes,
// turned into cells. Windows keep their places, so set the screen size
// (TerminalScreenPixels) before they are created.
CellScreen RenderScreenOnTerminal(int columns, int rows);

// Runs the dialog modally on the running display until Enter, Escape, OK,
// Cancel or the close box ends it; returns its result (IDOK, IDCANCEL ...).
INT_PTR RunDialog(const DialogTemplate& dialog);
