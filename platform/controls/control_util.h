// Small helpers shared by the control implementations.
#pragma once

#include "platform/windows/winuser.h"

namespace controls {

// The state struct hung off a control window (window extra bytes at 0).
template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0));
}

// Creates the control's state at WM_CREATE and frees it at WM_NCDESTROY, the
// window's first and last messages. True when the message was one of them
// (both answer 0).
template <class State>
bool ManageState(HWND hwnd, UINT message, State*& state) {
  if (message == WM_CREATE) {
    state = new State;
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
    return true;
  }
  if (message == WM_NCDESTROY) {
    delete state;
    state = nullptr;
    SetWindowLongPtr(hwnd, 0, 0);
    return true;
  }
  return false;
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

// The messages every control answers alike; the rest get default handling.
// Paint fills the whole control, so background erasing is skipped.
template <class State>
LRESULT CommonControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, State* state,
                             void (*paint)(HWND, State*)) {
  switch (message) {
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      paint(hwnd, state);
      return 0;
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A control class keeps a pointer to its state in the window's extra bytes.
inline void RegisterControlClass(LPCWSTR className, WNDPROC proc) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = className;
  RegisterClass(&wc);
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

}  // namespace controls
