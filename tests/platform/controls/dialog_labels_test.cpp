// Labels longer than their controls at the fixed 6-pixel character width:
// they take the free space to their right, and what still does not fit ends
// in "…".
#include "tests/platform/controls/dialog_fixture.h"

namespace {

class DialogLabelsTest : public DialogFixture {};

int Width(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r.right - r.left;
}

TEST_F(DialogLabelsTest, LabelsTakeFreeRoomToTheirRightAndShowWhereTheyAreCut) {
  // 1.5 pixels per dialog unit: a group box's inside ends 2 pixels before its edge.
  Open({
      Item(10, u"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 40, 10, u"Check box with a long label"),
      Item(11, u"Button", BS_GROUPBOX, 5, 0, 150, 25, u"Group"),
      Item(20, u"Static", SS_LEFT, 10, 30, 20, 8, u"Blocked label text"),
      Item(21, u"Edit", WS_BORDER, 31, 30, 40, 12),
      Item(30, u"Static", SS_LEFT, 10, 50, 20, 8, u"Wraps into words"),
      Item(31, u"Static", SS_LEFT, 31, 50, 20, 8, u"x"),
      Item(40, u"Static", SS_CENTER, 10, 70, 20, 8, u"Centred text stays"),
      Item(50, u"Button", BS_AUTOCHECKBOX, 10, 85, 40, 10, u"Short"),
  });
  struct Case {
    int id;
    int width;                // pixels after fitting
    const char16_t* painted;  // the characters drawn, the check mark and its blank included
  } cases[] = {
      // Mark, blank and 27 characters: 29 cells.
      {10, 174, u"\u2610 Check box with a long label"},
      // Up to the edit beside it, and the cut shows.
      {20, 31, u"Block\u2026"},
      // A label one line high shows its first words and the ellipsis.
      {30, 31, u"Wraps\u2026"},
      {31, 30, u"x"},
      // Centred and right-aligned texts do not run to the right.
      {40, 30, u"Cent\u2026"},
      {50, 60, u"\u2610 Short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Width(Item(c.id)), c.width);
    EXPECT_EQ(Painted(Item(c.id)), c.painted);
  }
  // The widened control answers clicks on all of its visible text.
  RECT r;
  GetWindowRect(Item(10), &r);
  display_link::RouteMouse(POINT{r.right - 3, (r.top + r.bottom) / 2}, true);
  display_link::RouteMouse(POINT{r.right - 3, (r.top + r.bottom) / 2}, false);
  Pump();
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 10), BST_CHECKED);
}

TEST_F(DialogLabelsTest, AButtonUnderALabelsEmptyEndShowsWholeAndTakesItsClicks) {
  // As in the progress template: the label comes first (on top) and reaches
  // over the button's lower half.
  Open({
      Item(1, u"Static", SS_LEFT, 5, 7, 150, 8, u"Progress:"),
      Item(2, u"Button", BS_PUSHBUTTON | WS_TABSTOP, 70, 1, 50, 14, u"Cancel"),
  });
  EXPECT_EQ(Painted(Item(2)), u"Cancel");
  EXPECT_EQ(Painted(Item(1)).substr(0, 9), u"Progress:");
  // A click where the label's empty end lies over the button.
  RECT r;
  GetWindowRect(Item(2), &r);
  POINT p{(r.left + r.right) / 2, r.bottom - 2};
  display_link::RouteMouse(p, true);
  display_link::RouteMouse(p, false);
  Pump();
  EXPECT_EQ(commands_, (std::vector<Command>{{2, BN_CLICKED, 0}}));
  EXPECT_EQ(GetFocus(), Item(2));
}

}  // namespace
