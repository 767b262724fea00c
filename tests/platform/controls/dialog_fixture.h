// A modeless test dialog built from a template in code, driven through the
// same input path a display uses, pumped on the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/systime.h"
#include "platform/controls/commctrl.h"
#include "platform/gdi/surface.h"
#include "platform/windows/display_link.h"
#include "platform/windows/winuser.h"

// One WM_COMMAND as the dialog procedure received it; comparing whole records lets a test check
// the order and the check state together.
struct Command {
  int id;
  int code;
  UINT checkAtNotify;  // BM_GETCHECK of the sender when the parent heard it
  bool operator==(const Command& o) const { return id == o.id && code == o.code && checkAtNotify == o.checkAtNotify; }
};

class DialogFixture : public ::testing::Test {
 protected:
  // Adds WS_VISIBLE to the style, so callers name only what is particular to the control.
  static DialogItemTemplate Item(WORD id, const char16_t* cls, DWORD style, short x, short y, short cx, short cy,
                                 const char16_t* text = u"") {
    DialogItemTemplate i;
    i.id = id;
    i.className = cls;
    i.style = WS_VISIBLE | style;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    i.text = text;
    return i;
  }

  // The control classes are registered first because the template's items refer to them by name.
  // The fixture's address travels as the creation parameter, and Proc picks it up in
  // WM_INITDIALOG. A failed ASSERT here returns from Open only, not from the test that called it.
  void Open(std::vector<DialogItemTemplate> items) {
    RegisterStandardControls();
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 200;
    t.cy = 100;
    t.caption = u"Fixture";
    t.items = std::move(items);
    commands_.clear();
    dialog_ = CreateDialogIndirectParam(nullptr, &t, nullptr, &Proc, reinterpret_cast<LPARAM>(this));
    ASSERT_NE(dialog_, nullptr);
    Pump();
  }
  // A test may have closed the dialog itself, hence the check. The last Pump drains what is still
  // queued so that it does not reach the next test.
  void TearDown() override {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    Pump();
  }

  void Pump() {
    MSG msg;
    // IsDialogMessage comes first because it handles keys such as Tab and the arrows. When it
    // returns true it has already processed the message, and dispatching it again would deliver it
    // twice.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsWindow(dialog_) || !IsDialogMessage(dialog_, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
  }
  // Shift goes down before the key and up after it, so both the press and the release of the key
  // fall within it.
  void Key(UINT vk, bool shift = false) {
    if (shift) display_link::RouteKey(VK_SHIFT, true);
    display_link::RouteKey(vk, true);
    display_link::RouteKey(vk, false);
    if (shift) display_link::RouteKey(VK_SHIFT, false);
    Pump();
  }
  void Type(const char16_t* text) {
    for (; *text; ++text) display_link::RouteChar(*text);
    Pump();
  }
  void Click(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // Aims at the centre of the control in screen coordinates: edges at 10 and 50 give 30.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    display_link::RouteMouse(p, true);
    display_link::RouteMouse(p, false);
    Pump();
  }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  CString Text(int id) { return InternalGetWindowText(Item(id)); }

  // The characters painted inside a control, read from its window's picture.
  std::u16string Painted(HWND control) {
    // Has pending painting done first, so the picture is current.
    UpdateWindow(dialog_);
    RECT r;
    GetWindowRect(control, &r);
    for (auto& view : display_link::SnapshotTopLevel()) {
      if (view.hwnd != GetAncestorTopLevel(control)) continue;
      // Held for the whole scan, so that painting under the same lock cannot change the picture
      // halfway.
      std::lock_guard<std::recursive_mutex> lock(view.surface->mutex);
      std::u16string out;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          // The surface counts from the window's corner: a control at x 120 in a window whose left
          // edge is 100 starts at 20.
          int sx = x - view.rect.left, sy = y - view.rect.top;
          if (view.surface->Contains(sx, sy) && view.surface->GlyphAt(sx, sy).ch != 0) out += view.surface->GlyphAt(sx, sy).ch;
        }
      // Characters come row by row from the top with no separator between rows; cells without a
      // character are left out.
      return out;
    }
    // Keeps a control whose window is not in the snapshot apart from one that painted nothing,
    // which gives an empty text.
    return u"<not shown>";
  }

  static INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      return TRUE;
    }
    // Null until WM_INITDIALOG has stored the address, so commands that arrive earlier are passed
    // over by the check below.
    auto* self = reinterpret_cast<DialogFixture*>(GetWindowLongPtr(dialog, DWLP_USER));
    // Focus and change notifications of edits are not what these tests look at.
    WORD code = HIWORD(wParam);
    if (message == WM_COMMAND && self != nullptr && code != EN_SETFOCUS && code != EN_KILLFOCUS &&
        code != EN_CHANGE && code != EN_UPDATE) {
      HWND from = reinterpret_cast<HWND>(lParam);
      // SendMessage answers before the command is recorded, so this is the state at the time of
      // the notification. A command without a sending control has a null lParam and gets 0.
      UINT check = from != nullptr ? static_cast<UINT>(SendMessage(from, BM_GETCHECK, 0, 0)) : 0;
      self->commands_.push_back(Command{LOWORD(wParam), HIWORD(wParam), check});
      return TRUE;
    }
    return FALSE;
  }

  HWND dialog_ = nullptr;
  std::vector<Command> commands_;
};
