// The progress bar's messages and what they return.
#include "tests/platform/controls/dialog_fixture.h"

namespace {

// Sends a progress bar its messages and checks the replies, which for range, step and position are
// the values held before the call. The second test turns on the marquee and pumps messages until
// the bar's own timer fires.
class ProgressTest : public DialogFixture {};

TEST_F(ProgressTest, RangeStepPositionAndTheirPreviousValues) {
  Open({Item(20, PROGRESS_CLASS, WS_BORDER, 5, 5, 100, 14)});
  HWND bar = Item(20);
  // The old range comes back packed, low limit in the low word: 0 to 100 by default.
  EXPECT_EQ(SendMessage(bar, PBM_SETRANGE32, 0, 1900), MAKELONG(0, 100));
  EXPECT_EQ(SendMessage(bar, PBM_SETSTEP, 1, 0), 10);
  EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 300, 0), 0);
  EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 5000, 0), 300);
  EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 1900);  // clamped to the range
  PBRANGE range{};
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 1900);
  SendMessage(bar, PBM_SETPOS, 0, 0);
  // The reply is the position before the step; the new one is 1, from the step set above.
  EXPECT_EQ(SendMessage(bar, PBM_STEPIT, 0, 0), 0);
  EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 1);
}

TEST_F(ProgressTest, MarqueeNeedsTheMarqueeStyle) {
  Open({Item(20, PROGRESS_CLASS, WS_BORDER, 5, 5, 100, 14)});
  HWND bar = Item(20);
  EXPECT_EQ(SendMessage(bar, PBM_SETMARQUEE, TRUE, 50), FALSE);
  SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) | PBS_MARQUEE);
  EXPECT_EQ(SendMessage(bar, PBM_SETMARQUEE, TRUE, 50), TRUE);
  // The animation runs on the bar's own timer.
  MSG msg;
  DWORD deadline = GetTickCount() + 2000;
  bool ticked = false;
  // The signed difference keeps the comparison right when the tick count wraps past zero.
  while (!ticked && static_cast<LONG>(GetTickCount() - deadline) < 0) {
    if (GetMessage(&msg, nullptr, 0, 0)) {
      ticked = msg.message == WM_TIMER && msg.hwnd == bar;
      DispatchMessage(&msg);
    }
  }
  EXPECT_TRUE(ticked);
  EXPECT_EQ(SendMessage(bar, PBM_SETMARQUEE, FALSE, 0), FALSE);
}

}  // namespace
