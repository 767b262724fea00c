/*
 * Feeds terminal events to TranslateTermEvent and compares the resulting list of display inputs,
 * order included, with the expected one. Small builders make the events and the inputs, so that a
 * table row reads as a single case. The ComposedScreen passed along supplies the mapping from
 * cells to pixels, and its fits flag decides whether anything but Escape gets through.
 * RefusedWhileTooSmall is asked about the same events separately, because dropped input does not
 * always call for the bell.
 */
#include "platform/terminal_display/input_translate.h"

#include <gtest/gtest.h>

namespace {

// Fields not set here keep the defaults of TermEvent; the other two builders start from this one.
TermEvent K(TermKey key, unsigned mods = 0) {
  TermEvent e;
  e.key = key;
  e.modifiers = mods;
  return e;
}
TermEvent C(char32_t ch, unsigned mods = 0) {
  TermEvent e = K(TermKey::Char, mods);
  e.ch = ch;
  return e;
}
TermEvent M(TermMouseAction action, int column, int row, int button = 0) {
  TermEvent e = K(TermKey::Mouse);
  e.action = action;
  e.column = column;
  e.row = row;
  e.button = button;
  return e;
}

// In these four builders the fields that a kind of input does not use are zero.
DisplayInput Down(UINT vk) { return DisplayInput{DisplayInput::kKey, vk, true, 0, {0, 0}}; }
DisplayInput Up(UINT vk) { return DisplayInput{DisplayInput::kKey, vk, false, 0, {0, 0}}; }
DisplayInput Ch(WCHAR ch) { return DisplayInput{DisplayInput::kChar, 0, false, ch, {0, 0}}; }
DisplayInput Click(bool down, int x, int y) { return DisplayInput{DisplayInput::kMouse, 0, down, 0, {x, y}}; }

std::vector<DisplayInput> Press(UINT vk) { return {Down(vk), Up(vk)}; }

}  // namespace

// Shift has to enclose the key it modifies: down before it and up after it, or the receiver would
// see a plain key. Space is expected as a key press, while other printable text arrives as
// characters.
TEST(TranslateTermEvent, KeysBecomeVirtualKeyPressesAndTextBecomesCharacters) {
  ComposedScreen layout;
  struct Case {
    const char* name;
    TermEvent event;
    // One event can give several inputs. U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D,
    // give 0xD83D and its lower ten, 0x200, give 0xDE00.
    std::vector<DisplayInput> want;
  } cases[] = {
      {"tab", K(TermKey::Tab), Press(VK_TAB)},
      {"shift tab", K(TermKey::BackTab), {Down(VK_SHIFT), Down(VK_TAB), Up(VK_TAB), Up(VK_SHIFT)}},
      {"enter", K(TermKey::Enter), Press(VK_RETURN)},
      {"escape", K(TermKey::Escape), Press(VK_ESCAPE)},
      {"space presses the key", C(U' '), Press(VK_SPACE)},
      {"backspace", K(TermKey::Backspace), Press(VK_BACK)},
      {"delete", K(TermKey::Delete), Press(VK_DELETE)},
      {"home", K(TermKey::Home), Press(VK_HOME)},
      {"end", K(TermKey::End), Press(VK_END)},
      {"left", K(TermKey::Left), Press(VK_LEFT)},
      {"shift right", K(TermKey::Right, kModShift), {Down(VK_SHIFT), Down(VK_RIGHT), Up(VK_RIGHT), Up(VK_SHIFT)}},
      {"letter", C(U'a'), {Ch(u'a')}},
      {"digit", C(U'7'), {Ch(u'7')}},
      {"non-ASCII", C(U'é'), {Ch(u'é')}},
      {"outside the basic plane", C(U'😀'), {Ch(0xD83D), Ch(0xDE00)}},
      {"ctrl letter means nothing", C(U'x', kModCtrl), {}},
      {"alt letter means nothing", C(U'x', kModAlt), {}},
      {"interrupt means nothing", K(TermKey::Interrupt), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TranslateTermEvent(c.event, layout), c.want);
  }
}

TEST(TranslateTermEvent, LeftClicksLandInTheMiddleOfTheirCell) {
  ComposedScreen layout;
  // The picture starts at cell (2, 1) and shows pixels from (100, 50). Cell (5, 4) is thus 3 cells
  // in both ways: 100 + 18 + 2 = 120 and 50 + 39 + 6 = 95.
  layout.mapping.column = 2;
  layout.mapping.row = 1;
  layout.mapping.originX = 100;
  layout.mapping.originY = 50;
  // Cell (5, 4) is the fourth column and third row of the picture.
  EXPECT_EQ(TranslateTermEvent(M(TermMouseAction::Press, 5, 4), layout),
            std::vector<DisplayInput>{Click(true, 100 + 3 * 6 + 2, 50 + 3 * 13 + 6)});
  EXPECT_EQ(TranslateTermEvent(M(TermMouseAction::Release, 5, 4), layout),
            std::vector<DisplayInput>{Click(false, 100 + 3 * 6 + 2, 50 + 3 * 13 + 6)});
  // Button 0 is the left one; a press of another button gives no input at all.
  EXPECT_TRUE(TranslateTermEvent(M(TermMouseAction::Press, 5, 4, 2), layout).empty());
  EXPECT_TRUE(TranslateTermEvent(M(TermMouseAction::WheelUp, 5, 4), layout).empty());
  layout.fits = false;
  EXPECT_TRUE(TranslateTermEvent(M(TermMouseAction::Press, 5, 4), layout).empty());
}

TEST(TranslateTermEvent, BehindTheTooSmallNoticeOnlyEscapeReachesTheWindowsAndTheRestRingsTheBell) {
  ComposedScreen layout;
  layout.fits = false;
  struct Case {
    const char* name;
    TermEvent event;
    bool refused;
  } refused[] = {
      {"Tab", K(TermKey::Tab), true},
      {"Shift+Tab", K(TermKey::BackTab), true},
      {"Enter", K(TermKey::Enter), true},
      {"Space", C(U' '), true},
      {"a letter", C(U'x'), true},
      {"an arrow", K(TermKey::Down), true},
      {"a click", M(TermMouseAction::Press, 3, 3), true},
      {"the click's release rings no second bell", M(TermMouseAction::Release, 3, 3), false},
      {"Escape", K(TermKey::Escape), false},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // The release shows why the two answers are separate: it yields no input, yet it is not
    // refused.
    EXPECT_EQ(RefusedWhileTooSmall(c.event, layout), c.refused);
    if (c.event.key != TermKey::Escape) {
      EXPECT_TRUE(TranslateTermEvent(c.event, layout).empty());
    }
  }
  EXPECT_EQ(TranslateTermEvent(K(TermKey::Escape), layout), Press(VK_ESCAPE));
  // With room again the same Tab goes through, so the refusal depends on the layout alone.
  layout.fits = true;
  EXPECT_FALSE(RefusedWhileTooSmall(K(TermKey::Tab), layout));
  EXPECT_EQ(TranslateTermEvent(K(TermKey::Tab), layout), Press(VK_TAB));
}
