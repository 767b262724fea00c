// Small helpers shared by the control implementations.
#pragma once

#include "platform/windows/winuser.h"

namespace controls {

// The state struct hung off a control window (window extra bytes at 0).
template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0));
}

inline void Notify(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent != nullptr)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

// Asks the parent for the control's colours (WM_CTLCOLOR*), as dialogs expect.
inline HBRUSH ControlColors(HWND control, HDC dc, UINT message) {
  HWND parent = GetParent(control);
  LRESULT brush = parent != nullptr ? SendMessage(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control))
                                    : DefWindowProc(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  if (brush == 0) brush = DefWindowProc(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  return reinterpret_cast<HBRUSH>(brush);
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

}  // namespace controls
