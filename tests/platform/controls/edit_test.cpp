// The edit control: masking, limits, digits only, selection and clipboard.
#include "tests/platform/controls/dialog_fixture.h"

namespace {

// Exercises edit controls through typed keys and edit messages, and compares the stored text, the
// painted text, the selection and the clipboard. OpenEdits makes two edits: 10 takes the first
// focus, and 11 carries the style under test. A test therefore has to move the focus to 11, by Tab
// or SetFocus, before it types.
class EditTest : public DialogFixture {
 protected:
  void OpenEdits(DWORD secondStyle) {
    Open({Item(10, WC_EDIT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 5, 5, 100, 14),
          Item(11, WC_EDIT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | secondStyle, 5, 25, 100, 14)});
  }
  std::pair<int, int> Sel(int id) {
    // The odd start values show up in the result if EM_GETSEL leaves either one unwritten.
    DWORD a = 0xdeadbeef, b = 0xdeadbeef;
    SendMessage(Item(id), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {static_cast<int>(a), static_cast<int>(b)};
  }
};

TEST_F(EditTest, PasswordEditShowsMaskCharactersOnly) {
  OpenEdits(ES_PASSWORD);
  SetWindowText(Item(11), u"secret");
  EXPECT_EQ(SendMessage(Item(11), EM_GETPASSWORDCHAR, 0, 0), u'*');
  EXPECT_EQ(Painted(Item(11)), u"******");
  EXPECT_EQ(Text(11), CString(u"secret"));
}

TEST_F(EditTest, TextLimitOfEightRefusesTheRest) {
  OpenEdits(ES_PASSWORD);
  SendMessage(Item(11), EM_LIMITTEXT, 8, 0);
  Key(VK_TAB);
  Type(u"abcdefghij");
  EXPECT_EQ(Text(11), CString(u"abcdefgh"));
  // Ten characters meet a limit of eight, so "i" and "j" are refused, each with its own
  // notification.
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), Command{11, EN_MAXTEXT, 0}), 2);
}

TEST_F(EditTest, DigitsOnlyEditRefusesOtherCharacters) {
  OpenEdits(ES_NUMBER);
  Key(VK_TAB);
  Type(u"1a2-3 x");
  EXPECT_EQ(Text(11), CString(u"123"));
  // One wrong character refuses the whole paste: "45" is not kept out of "45b".
  SetClipboardText(u"45b");
  SendMessage(Item(11), WM_PASTE, 0, 0);
  EXPECT_EQ(Text(11), CString(u"123"));
}

TEST_F(EditTest, TabbingIntoAnEditSelectsAllSoTypingReplacesIt) {
  OpenEdits(0);
  SetWindowText(Item(11), u"hello");
  Key(VK_TAB);
  EXPECT_EQ(Sel(11), std::make_pair(0, 5));
  Type(u"X");
  EXPECT_EQ(Text(11), CString(u"X"));
}

TEST_F(EditTest, CaretKeysAndEditingKeys) {
  OpenEdits(0);
  SetFocus(Item(11));
  Type(u"abcd");
  // Two steps left put the caret between "b" and "c". Backspace then takes "b", and Delete takes
  // "c" without moving the caret.
  Key(VK_LEFT);
  Key(VK_LEFT);
  Key(VK_BACK);
  EXPECT_EQ(Text(11), CString(u"acd"));
  Key(VK_DELETE);
  EXPECT_EQ(Text(11), CString(u"ad"));
  Key(VK_HOME);
  Type(u"<");
  Key(VK_END);
  Type(u">");
  EXPECT_EQ(Text(11), CString(u"<ad>"));
  // Shift stays down over both arrow keys, so the selection grows from the end, 4, back to 2. It
  // covers "d>", which "!" then replaces.
  display_link::RouteKey(VK_SHIFT, true);
  Key(VK_LEFT);
  Key(VK_LEFT);
  display_link::RouteKey(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(Sel(11), std::make_pair(2, 4));
  Type(u"!");
  EXPECT_EQ(Text(11), CString(u"<a!"));
}

TEST_F(EditTest, LongTextScrollsSoTheCaretStaysVisible) {
  OpenEdits(0);
  SetFocus(Item(11));
  // 43 characters in an edit of 100 dialog units, or 150 pixels: at 6 pixels each, no more than 25
  // fit.
  std::u16string long_(40, u'x');
  long_ += u"END";
  Type(long_.c_str());
  std::u16string painted = Painted(Item(11));
  ASSERT_GE(painted.size(), 3u);
  EXPECT_NE(painted.find(u"END"), std::u16string::npos);
  EXPECT_LT(painted.size(), long_.size());
}

TEST_F(EditTest, PasswordEditRefusesCopyAndCut) {
  OpenEdits(ES_PASSWORD);
  SetWindowText(Item(11), u"secret");
  SetClipboardText(u"before");
  // 0 and -1 select the whole text, so a refused copy cannot be put down to an empty selection.
  SendMessage(Item(11), EM_SETSEL, 0, -1);
  SendMessage(Item(11), WM_COPY, 0, 0);
  EXPECT_EQ(GetClipboardText(), CString(u"before"));
  SendMessage(Item(11), WM_CUT, 0, 0);
  EXPECT_EQ(GetClipboardText(), CString(u"before"));
  EXPECT_EQ(Text(11), CString(u"secret"));
  // Ctrl+C and Shift+Delete take the same road.
  SetFocus(Item(11));
  SendMessage(Item(11), EM_SETSEL, 0, -1);
  Type(u"\x03");
  display_link::RouteKey(VK_SHIFT, true);
  Key(VK_DELETE);
  display_link::RouteKey(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(GetClipboardText(), CString(u"before"));
  EXPECT_EQ(Text(11), CString(u"secret"));
}

TEST_F(EditTest, PlainEditCopiesAndCuts) {
  OpenEdits(0);
  SetWindowText(Item(11), u"plain");
  // The end position is exclusive: 1 to 3 takes "la" out of "plain".
  SendMessage(Item(11), EM_SETSEL, 1, 3);
  SendMessage(Item(11), WM_CUT, 0, 0);
  EXPECT_EQ(GetClipboardText(), CString(u"la"));
  EXPECT_EQ(Text(11), CString(u"pin"));
}

}  // namespace
