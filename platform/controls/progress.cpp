// Progress bar (msctls_progress32): range, position, step and marquee.
//
// Each message goes to a helper that returns what the platform documents
// (the previous position for PBM_SETPOS, the previous range packed into 16-bit
// halves for the range messages ...). The marquee needs the PBS_MARQUEE style
// and runs on a window timer.
#include <algorithm>

#include "platform/controls/commctrl.h"
#include "platform/controls/control_util.h"

namespace {

using namespace controls;

// Draws a bar for a position inside a range, or a block that runs from left to right. ProgressProc
// hands range, position and stepping messages to helpers that update the window's ProgressState,
// clamp the position and ask for a repaint; Paint turns the numbers into pixels. In marquee mode
// WM_TIMER moves the offset that Paint reads, until SetMarquee stops the timer or the window is
// destroyed.
constexpr UINT_PTR kMarqueeTimer = 1;

struct ProgressState {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  bool marquee = false;
  int marqueeOffset = 0;  // pixels
  COLORREF barColor = CLR_INVALID;
};

// A range may run backwards, with low above high, and std::clamp needs its bounds in order.
int Clamp(const ProgressState* s, int pos) {
  return s->high >= s->low ? std::clamp(pos, s->low, s->high) : std::clamp(pos, s->high, s->low);
}

LRESULT SetRange(HWND hwnd, ProgressState* s, int low, int high) {
  LRESULT old = MAKELONG(s->low, s->high);
  if (low == high) high = low + 1;
  s->low = low;
  s->high = high;
  s->pos = Clamp(s, s->pos);
  InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT SetPos(HWND hwnd, ProgressState* s, int pos) {
  int old = s->pos;
  s->pos = Clamp(s, pos);
  if (s->pos != old) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

// With range 0 to 100 and step 10, 90 goes to 100 without wrapping, while 95 gives 105 and wraps
// to 5. The final clamp catches a step longer than the range.
LRESULT StepIt(HWND hwnd, ProgressState* s) {
  int old = s->pos;
  int next = s->pos + s->step;
  // Stepping past the end starts again from the beginning.
  if (next > std::max(s->low, s->high) || next < std::min(s->low, s->high)) next = s->low + (next - s->high);
  s->pos = Clamp(s, next);
  InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT SetMarquee(HWND hwnd, ProgressState* s, bool on, UINT interval) {
  if (!(StyleOf(hwnd) & PBS_MARQUEE)) return FALSE;
  s->marquee = on;
  if (on) SetTimer(hwnd, kMarqueeTimer, interval != 0 ? interval : 30, nullptr);
  else KillTimer(hwnd, kMarqueeTimer);
  InvalidateRect(hwnd, nullptr, FALSE);
  return on ? TRUE : FALSE;
}

void Paint(HWND hwnd, ProgressState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  int width = r.right - r.left;
  HBRUSH bar = s->barColor != CLR_INVALID ? CreateSolidBrush(s->barColor) : GetSysColorBrush(COLOR_HIGHLIGHT);
  RECT fill = r;
  if (s->marquee && (StyleOf(hwnd) & PBS_MARQUEE)) {
    int block = std::max(GDI_CHAR_WIDTH, width / 5);
    // The offset is the block's right edge: at width 200 the block is 40 pixels, and at offset 12
    // it spans -28 to 12, cut to 0 to 12.
    fill.left = r.left + s->marqueeOffset - block;
    fill.right = r.left + s->marqueeOffset;
    IntersectRect(&fill, &fill, &r);
  } else {
    // 64-bit values keep the difference and the product from overflowing. For a backward range the
    // signs cancel: low 100, high 0, pos 75 and width 200 give -25 * 200 / -100 = 50.
    long long range = static_cast<long long>(s->high) - s->low;
    long long done = static_cast<long long>(s->pos) - s->low;
    fill.right = r.left + static_cast<LONG>(range != 0 ? done * width / range : 0);
  }
  if (!IsRectEmpty(&fill)) FillRect(dc, &fill, bar);
  // Only the brush created here is deleted; the other one belongs to the system.
  if (s->barColor != CLR_INVALID) DeleteObject(bar);
  EndPaint(hwnd, &ps);
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ProgressState* s = StateOf<ProgressState>(hwnd);
  if (ManageState(hwnd, message, s)) return 0;
  if (s == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case PBM_SETRANGE:
      return SetRange(hwnd, s, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
      return SetRange(hwnd, s, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
      if (lParam != 0) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{s->low, s->high};
      return wParam ? s->low : s->high;
    case PBM_SETPOS:
      return SetPos(hwnd, s, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return SetPos(hwnd, s, s->pos + static_cast<int>(wParam));
    case PBM_GETPOS:
      return s->pos;
    case PBM_SETSTEP: {
      int old = s->step;
      s->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT:
      return StepIt(hwnd, s);
    case PBM_SETBARCOLOR: {
      COLORREF old = s->barColor;
      s->barColor = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_SETMARQUEE:
      return SetMarquee(hwnd, s, wParam != 0, static_cast<UINT>(lParam));
    case WM_TIMER:
      // A timer message already queued can arrive after KillTimer, so the flag is tested too.
      if (wParam == kMarqueeTimer && s->marquee) {
        RECT r;
        GetClientRect(hwnd, &r);
        int width = r.right - r.left;
        s->marqueeOffset += GDI_CHAR_WIDTH;
        // Restarts once the block has left on the right: at width 200, when the offset passes 240.
        if (s->marqueeOffset > width + std::max(GDI_CHAR_WIDTH, width / 5)) s->marqueeOffset = 0;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_DESTROY:
      // The timer goes while the state still exists; ManageState frees that later, at
      // WM_NCDESTROY.
      KillTimer(hwnd, kMarqueeTimer);
      return 0;
  }
  return CommonControlMessage(hwnd, message, wParam, lParam, s, Paint);
}

}  // namespace

void RegisterProgressClass() {
  RegisterControlClass(PROGRESS_CLASS, ProgressProc);
}
