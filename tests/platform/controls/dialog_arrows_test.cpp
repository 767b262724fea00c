// The arrow keys in a dialog: the focus moves within the focused control's
// group (from a WS_GROUP control to the next), passing over labels, group
// boxes and disabled controls; edits keep their arrows.
#include "tests/platform/controls/dialog_fixture.h"

namespace {

class DialogArrowsTest : public DialogFixture {
 protected:
  void SetUp() override {
    Open({
        Item(10, u"Static", SS_LEFT | WS_GROUP, 5, 5, 40, 8, u"Label"),
        Item(11, u"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 15, 40, 10, u"A"),
        Item(12, u"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 25, 40, 10, u"B"),
        Item(13, u"Edit", WS_BORDER | WS_TABSTOP, 5, 35, 40, 12),
        Item(14, u"Button", BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED, 5, 50, 40, 10, u"C"),
        Item(15, u"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 60, 40, 10, u"D"),
        Item(16, u"Button", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 60, 80, 40, 14, u"OK"),
        Item(17, u"Button", BS_PUSHBUTTON | WS_TABSTOP, 105, 80, 40, 14, u"Cancel"),
        Item(18, u"Button", BS_GROUPBOX, 55, 5, 100, 40, u"Choice"),
        Item(19, u"Button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 60, 15, 40, 10, u"R1"),
        Item(20, u"Button", BS_AUTORADIOBUTTON, 60, 25, 40, 10, u"R2"),
    });
    CheckDlgButton(dialog_, 19, BST_CHECKED);
  }
};

TEST_F(DialogArrowsTest, ArrowsMoveTheFocusWithinTheGroup) {
  struct Case {
    int from;
    UINT key;
    int to;
  } cases[] = {
      {11, VK_DOWN, 12},  {11, VK_RIGHT, 12}, {12, VK_UP, 11},   {12, VK_LEFT, 11},
      {11, VK_UP, 15},    // backwards round the group, over the label
      {15, VK_DOWN, 11},  // forwards round it
      {12, VK_DOWN, 13},  {15, VK_UP, 13},  // over the disabled check box to the edit
      {13, VK_DOWN, 13},  // the edit keeps its arrows
      {16, VK_RIGHT, 17}, {17, VK_RIGHT, 16},  // over the group box
      {16, VK_LEFT, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
    SetFocus(Item(c.from));
    Key(c.key);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.to);
  }
  // Nothing was toggled on the way.
  for (int id : {11, 12, 15}) EXPECT_EQ(IsDlgButtonChecked(dialog_, id), BST_UNCHECKED) << id;
}

TEST_F(DialogArrowsTest, ArrowOntoARadioButtonChoosesIt) {
  SetFocus(Item(19));
  Key(VK_DOWN);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 20);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 20), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 19), BST_UNCHECKED);
  Key(VK_UP);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 19), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 20), BST_UNCHECKED);
}

}  // namespace
