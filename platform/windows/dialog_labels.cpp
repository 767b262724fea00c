// Labels in the room around them. Templates size their texts for a
// proportional font; here every character takes a fixed 6-pixel cell, so a
// check box or a left-aligned label may be shorter than its text. Such a
// control grows to the right over free space: up to the inner edge of the
// group box around it, the next control on its rows, or the dialog's edge.
// A label of several rows (a message box's text) keeps the width its text
// was wrapped for.
// What still does not fit ends in an ellipsis when drawn.
#include <algorithm>
#include <vector>

#include "platform/windows/wm_internal.h"

namespace {

// Cells taken before the text: a check box's or radio button's mark and the
// blank after it. -1 for controls whose text does not run to the right.
int LeadingCells(HWND control) {
  WCHAR name[16] = {};
  GetClassName(control, name, 16);
  const CString cls(name);
  const DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
  if (cls.CompareNoCase(u"Button") == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return (style & BS_LEFTTEXT) ? -1 : 2;
    }
    return -1;
  }
  if (cls.CompareNoCase(u"Static") == 0) {
    DWORD type = style & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_LEFTNOWORDWRAP ? 0 : -1;
  }
  return -1;
}

bool IsGroupBox(HWND h) {
  WCHAR name[16] = {};
  GetClassName(h, name, 16);
  return CString(name).CompareNoCase(u"Button") == 0 && (GetWindowLong(h, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The control's rectangle in the dialog's client coordinates.
RECT RectIn(HWND dialog, HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

void wm::FitLabelsToRoom(HWND dialog) {
  std::vector<HWND> controls;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) controls.push_back(c);
  RECT client;
  GetClientRect(dialog, &client);
  for (HWND c : controls) {
    int leading = LeadingCells(c);
    if (leading < 0) continue;
    RECT r = RectIn(dialog, c);
    // A label of several rows wraps its text within its own width.
    if (r.bottom - r.top >= 2 * GDI_CHAR_HEIGHT) continue;
    int needed = (leading + GetWindowTextLength(c)) * GDI_CHAR_WIDTH;
    if (r.right - r.left >= needed) continue;
    LONG room = client.right;
    for (HWND s : controls) {
      if (s == c) continue;
      RECT o = RectIn(dialog, s);
      if (IsGroupBox(s) && o.left <= r.left && o.right >= r.right && o.top <= r.top && o.bottom >= r.bottom) {
        room = std::min<LONG>(room, o.right - 2);  // inside its etched frame
      } else if (o.top < r.bottom && o.bottom > r.top && o.left >= r.right) {
        room = std::min(room, o.left);
      }
    }
    LONG right = std::min<LONG>(r.left + needed, room);
    if (right > r.right) MoveWindow(c, r.left, r.top, right - r.left, r.bottom - r.top, FALSE);
  }
}
