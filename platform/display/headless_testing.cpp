/*
 * Drives the program's windows from a test thread by sending input into the display server's sink
 * and reading results back through window queries. Each input function notes which window should
 * receive the event, sends it, and then has Settle wait for that window's thread, so calls can be
 * written one after another without sleeps. The waiting functions pair a search with the window
 * system's change counter. The input functions and Bells start the headless display themselves
 * when no display runs yet.
 */
#include "platform/display/headless_testing.h"

#include <chrono>

#include "platform/display/display_server.h"
#include "platform/display/headless.h"
#include "platform/windows/display_link.h"

namespace headless {
namespace {

using Clock = std::chrono::steady_clock;

display::InputSink* Sink() {
  Start();
  return display::ServerInput();
}

// Waits until `thread` handled everything sent to it so far, or until the
// window that had the input is gone (its modal loop may have ended, and
// nobody takes the rest of the input then).
bool Settle(DWORD thread, HWND target) {
  // Thread 0 means there was no window to receive the input, which fails at once instead of after
  // ten seconds.
  if (thread == 0) return false;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    // Waiting in short slices lets the loop notice a target that vanished while its thread no
    // longer takes input.
    if (display_link::WaitUntilProcessed(thread, 50)) return true;
    if (target != nullptr && !IsWindowVisible(target)) return true;
  }
  return false;
}

// The match is a plain function pointer, so its lambda cannot capture and gets the wanted value as
// an argument. Among several matches the first in the list wins.
HWND FindTop(bool (*match)(HWND, const CString&), const CString& value) {
  for (HWND h : TopLevelWindows())
    if (match(h, value)) return h;
  return nullptr;
}

}  // namespace

void Start() {
  if (!display::ServerRunning()) display::StartServer(display::MakeHeadlessDisplay(), nullptr);
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        // The callback cannot capture either, so the address of the result list travels through
        // the LPARAM.
        if (IsWindowVisible(h)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

HWND FindWindowByCaption(const CString& caption) {
  return FindTop([](HWND h, const CString& v) { return InternalGetWindowText(h) == v; }, caption);
}

HWND FindWindowByClass(const CString& className) {
  return FindTop(
      [](HWND h, const CString& v) {
        // Holds a class name of up to 63 characters and its terminator; GetClassName cuts longer
        // ones.
        WCHAR name[64];
        GetClassName(h, name, 64);
        return CString(name).CompareNoCase(v) == 0;
      },
      className);
}

HWND FindControl(HWND parent, int id) {
  struct Search {
    int id;
    HWND found;
  } s{id, nullptr};
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetDlgCtrlID(h) != s->id) return TRUE;
        s->found = h;
        // Returning FALSE ends the enumeration, so the first control with the id is kept when
        // several share it.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForWindow(const CString& caption, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The count must be read before the search. A window appearing between the search and the wait
    // then makes the count differ from `seen`, and the wait ends at once instead of sleeping
    // through the change.
    uint64_t seen = display_link::ChangeCount();
    if (HWND h = FindWindowByCaption(caption)) {
      // A window turns visible inside ShowWindow, before its thread has
      // activated it and given the focus to its first control; a person
      // cannot type in between, so neither does the driver.
      Settle(GetWindowThreadProcessId(h, nullptr), h);
      return h;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Checked after the search, so a timeout of 0 still looks once.
    if (left <= 0) return nullptr;
    display_link::WaitForChange(seen, static_cast<int>(left));
  }
}

bool WaitForWindowGone(HWND hwnd, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    uint64_t seen = display_link::ChangeCount();
    // False for a destroyed window as well as for a hidden one, so both count as gone.
    if (!IsWindowVisible(hwnd)) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    display_link::WaitForChange(seen, static_cast<int>(left));
  }
}

HWND FocusOf(HWND hwnd) { return display_link::FocusOfThread(GetWindowThreadProcessId(hwnd, nullptr)); }

HWND Foreground() { return GetForegroundWindow(); }

WindowState State(HWND hwnd) {
  WindowState s;
  // A dead handle gives the default state, recognisable by its null hwnd.
  if (!IsWindow(hwnd)) return s;
  s.hwnd = hwnd;
  s.text = InternalGetWindowText(hwnd);
  WCHAR name[64];
  GetClassName(hwnd, name, 64);
  s.className = name;
  s.id = GetDlgCtrlID(hwnd);
  s.visible = IsWindowVisible(hwnd) != FALSE;
  s.enabled = IsWindowEnabled(hwnd) != FALSE;
  s.focused = FocusOf(hwnd) == hwnd;
  if (s.className.CompareNoCase(u"Button") == 0) s.check = static_cast<int>(SendMessage(hwnd, BM_GETCHECK, 0, 0));
  GetWindowRect(hwnd, &s.rect);
  return s;
}

bool Key(UINT vk, int modifiers) {
  display::InputSink* in = Sink();
  // Taken before anything is sent, because the key may close this window or bring another to the
  // front, and the wait must be for the thread that got the key.
  HWND target = GetForegroundWindow();
  if (modifiers & kShift) in->Key(VK_SHIFT, true);
  if (modifiers & kControl) in->Key(VK_CONTROL, true);
  in->Key(vk, true);
  in->Key(vk, false);
  // Modifiers are released in reverse order. With both set, Tab goes out as Shift down, Control
  // down, Tab down, Tab up, Control up, Shift up.
  if (modifiers & kControl) in->Key(VK_CONTROL, false);
  if (modifiers & kShift) in->Key(VK_SHIFT, false);
  return Settle(GetWindowThreadProcessId(target, nullptr), target);
}

bool Type(const CString& text) {
  display::InputSink* in = Sink();
  HWND target = GetForegroundWindow();
  for (int i = 0; i < text.GetLength(); ++i) {
    WCHAR c = text[i];
    if (c >= u'a' && c <= u'z') {
      // The virtual-key code of a letter is its capital: 'c' gives 2 + 65 = 67, which is 'C'.
      // Capitals in the text go through Char below, as no Shift is sent here.
      in->Key(c - u'a' + 'A', true);
      in->Key(c - u'a' + 'A', false);
    } else if ((c >= u'0' && c <= u'9') || c == u' ') {
      // Digits and space have virtual-key codes equal to their character codes.
      in->Key(c, true);
      in->Key(c, false);
    } else {
      in->Char(c);
    }
  }
  return Settle(GetWindowThreadProcessId(target, nullptr), target);
}

bool Click(HWND hwnd) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return false;
  // Edges 10 and 70 give x = 40. The click is routed to whatever window lies under this point, so
  // `hwnd` must not be covered there.
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  display::InputSink* in = Sink();
  in->Mouse(p, true);
  in->Mouse(p, false);
  return Settle(GetWindowThreadProcessId(hwnd, nullptr), GetAncestorTopLevel(hwnd));
}

bool Close() {
  display::InputSink* in = Sink();
  HWND target = GetForegroundWindow();
  in->Close();
  return Settle(GetWindowThreadProcessId(target, nullptr), target);
}

int Bells(int count, int timeoutMs) {
  Start();
  // The cast gives null for any other kind of display, and the count is then reported as 0.
  auto* headless = dynamic_cast<display::HeadlessDisplay*>(display::CurrentDisplay());
  return headless != nullptr ? headless->WaitForBells(count, timeoutMs) : 0;
}

}  // namespace headless
