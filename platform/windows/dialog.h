// Dialogs from templates and the dialog manager. Included by winuser.h.
#pragma once

#include "platform/windows/resource.h"

// Dialog units to pixels with the fixed dialog-font metric (6 x 13 pixels per
// average character): x * 6 / 4 and y * 13 / 8.
#define DLU_CHAR_WIDTH 6
#define DLU_CHAR_HEIGHT 13

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                               LPARAM param);
inline HWND CreateDialog(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc) {
  return CreateDialogParam(instance, templateName, parent, proc, 0);
}
INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                               LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dialog, MSG* msg);
BOOL MapDialogRect(HWND dialog, RECT* rect);
LONG GetDialogBaseUnits();

// Runs the modal loop of a dialog that already exists: disables `owner`,
// shows the dialog and pumps messages until EndDialog; then re-enables the
// owner and returns the result. The dialog window is not destroyed.
INT_PTR RunModalDialogLoop(HWND dialog, HWND owner);
// True once EndDialog was called for the dialog (its modal loop ends).
BOOL IsDialogEnded(HWND dialog);

HWND GetDlgItem(HWND dialog, int id);
UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int count);
BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Message boxes (implemented with the controls).
int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
