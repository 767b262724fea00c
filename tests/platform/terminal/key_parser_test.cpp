/*
 * Feeds terminal input to TermKeyParser as raw bytes and compares the key and mouse events that
 * come out. The parser keeps unfinished sequences between calls to Feed, and it learns of time
 * only through TimePassed, so the tests set the pace themselves and never sleep. Parse covers the
 * simple case of one fresh parser, one block of bytes and then the time-out; tests of split input
 * drive the parser step by step.
 */
#include "platform/terminal/key_parser.h"

#include <gtest/gtest.h>

namespace {

std::vector<TermEvent> Parse(std::string_view bytes, bool timeOut = true) {
  TermKeyParser parser;
  std::vector<TermEvent> out;
  parser.Feed(bytes, out);
  // Settles what is still pending, such as a lone Escape, which could otherwise be the start of a
  // longer sequence.
  if (timeOut) parser.TimePassed(TermKeyParser::kEscapeTimeoutMs, out);
  return out;
}

// Fields that are not set keep their defaults, so this serves for keys that carry no character.
TermEvent K(TermKey key, unsigned mods = 0) {
  TermEvent e;
  e.key = key;
  e.modifiers = mods;
  return e;
}

TermEvent C(char32_t ch, unsigned mods = 0) {
  TermEvent e;
  e.key = TermKey::Char;
  e.ch = ch;
  e.modifiers = mods;
  return e;
}

// Makes failures readable by listing key, code point and modifiers. Mouse fields are left out, so
// events that differ only there look the same.
std::string Describe(const std::vector<TermEvent>& events) {
  std::string s;
  for (auto& e : events)
    s += "{" + std::to_string(static_cast<int>(e.key)) + "," + std::to_string(e.ch) + "," + std::to_string(e.modifiers) + "}";
  return s;
}

}  // namespace

TEST(TermKeyParser, KeysInTheCommonEncodings) {
  struct Case {
    const char* bytes;
    // An empty list means that the bytes are consumed without an event. In the encodings with a
    // modifier, the second number is one more than the modifier bits: 2 is Shift and 5 is Ctrl.
    std::vector<TermEvent> want;
  } cases[] = {
      {"a", {C(U'a')}},
      {"\t", {K(TermKey::Tab)}},
      {"\x1b[Z", {K(TermKey::BackTab)}},
      {"\r", {K(TermKey::Enter)}},
      {"\n", {K(TermKey::Enter)}},
      {" ", {C(U' ')}},
      {"\x7f", {K(TermKey::Backspace)}},
      {"\x08", {K(TermKey::Backspace)}},
      {"\x1b[3~", {K(TermKey::Delete)}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {K(TermKey::Up), K(TermKey::Down), K(TermKey::Right), K(TermKey::Left)}},
      {"\x1bOA\x1bOD", {K(TermKey::Up), K(TermKey::Left)}},
      {"\x1b[H\x1b[F", {K(TermKey::Home), K(TermKey::End)}},
      {"\x1bOH\x1bOF", {K(TermKey::Home), K(TermKey::End)}},
      {"\x1b[1~\x1b[4~", {K(TermKey::Home), K(TermKey::End)}},
      {"\x1b[7~\x1b[8~", {K(TermKey::Home), K(TermKey::End)}},
      {"\x1b[1;2C", {K(TermKey::Right, kModShift)}},
      {"\x1b[1;5D", {K(TermKey::Left, kModCtrl)}},
      {"\x03", {K(TermKey::Interrupt)}},
      {"\x1bx", {C(U'x', kModAlt)}},
      {"\x1b[99x", {}},  // unknown sequence swallowed
      {"\x1b[1;2H\x1b[1;2F", {K(TermKey::Home, kModShift), K(TermKey::End, kModShift)}},
      {"\x1b[2~\x1b[5~\x1b[6~", {K(TermKey::Insert), K(TermKey::PageUp), K(TermKey::PageDown)}},
      {"\x1bOM", {K(TermKey::Enter)}},  // keypad Enter in application mode
      {"\x1bOP", {}},                   // a function key the dialogs do not use
      {"\x1b[", {K(TermKey::Escape), C(U'[')}},  // cut short by the time-out
  };
  for (auto& c : cases) {
    // PrintToString escapes the control bytes, so a failure does not send live escape sequences to
    // the terminal.
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    auto got = Parse(c.bytes);
    EXPECT_EQ(got, c.want) << Describe(got);
  }
}

TEST(TermKeyParser, LoneEscapeOnlyAfterItsTimeOut) {
  TermKeyParser parser;
  std::vector<TermEvent> out;
  parser.Feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  // One millisecond short of the limit nothing may come out. The single millisecond added later
  // completes it, which shows that the waits are summed.
  parser.TimePassed(TermKeyParser::kEscapeTimeoutMs - 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(parser.HasPending());
  parser.TimePassed(1, out);
  EXPECT_EQ(out, std::vector<TermEvent>{K(TermKey::Escape)});
  EXPECT_FALSE(parser.HasPending());
}

TEST(TermKeyParser, SequenceSplitAcrossReadsIsStillOneKey) {
  TermKeyParser parser;
  std::vector<TermEvent> out;
  parser.Feed("\x1b", out);
  // A pause shorter than the time-out must not turn the pending Escape into a key of its own.
  parser.TimePassed(10, out);
  parser.Feed("[", out);
  parser.Feed("Z", out);
  EXPECT_EQ(out, std::vector<TermEvent>{K(TermKey::BackTab)});
}

TEST(TermKeyParser, EscapeFollowedByEscapeSequence) {
  // A second Escape cannot continue the first, so the first becomes a key and the second starts
  // the sequence for Up.
  auto got = Parse("\x1b\x1b[A");
  EXPECT_EQ(got, (std::vector<TermEvent>{K(TermKey::Escape), K(TermKey::Up)}));
}

TEST(TermKeyParser, Utf8TextIncludingSplitCharacters) {
  EXPECT_EQ(Parse("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), (std::vector<TermEvent>{C(U'\u00e9'), C(U'\u20ac'), C(U'\U0001F600')}));
  TermKeyParser parser;
  std::vector<TermEvent> out;
  // Two of the three bytes of a character are held back without an event until the last one
  // arrives.
  parser.Feed("\xe2\x82", out);
  EXPECT_TRUE(out.empty());
  parser.Feed("\xac", out);
  EXPECT_EQ(out, std::vector<TermEvent>{C(U'\u20ac')});
  // This byte can never start a character, so it is replaced instead of being dropped.
  EXPECT_EQ(Parse("\xff"), std::vector<TermEvent>{C(U'\uFFFD')});
  EXPECT_EQ(Parse("\xc3"), std::vector<TermEvent>{C(U'\uFFFD')});  // cut short, then timed out
}

TEST(TermKeyParser, MouseClicksInSgrAndX10Forms) {
  // The final letter tells press (M) from release (m). Positions are sent counting from 1 and
  // reported from 0, so 10;5 becomes column 9, row 4.
  auto sgr = Parse("\x1b[<0;10;5M\x1b[<0;10;5m");
  ASSERT_EQ(sgr.size(), 2u);
  EXPECT_EQ(sgr[0].key, TermKey::Mouse);
  EXPECT_EQ(sgr[0].column, 9);
  EXPECT_EQ(sgr[0].row, 4);
  EXPECT_EQ(sgr[0].action, TermMouseAction::Press);
  EXPECT_EQ(sgr[1].action, TermMouseAction::Release);
  // The older form sends button, column and row as single bytes with 32 added, and positions count
  // from 1. Hence 32 is button 0, and 33 + 3 is column 3.
  auto x10 = Parse(std::string("\x1b[M") + char(32) + char(33 + 3) + char(33 + 7));
  ASSERT_EQ(x10.size(), 1u);
  EXPECT_EQ(x10[0].column, 3);
  EXPECT_EQ(x10[0].row, 7);
  EXPECT_EQ(x10[0].button, 0);
}

TEST(TermKeyParser, LongNumericParametersSaturate) {
  // 1b 5b 39 39 39 39 39 39 39 39 39 39 39 7e: no key, and the next key still arrives.
  EXPECT_EQ(Parse("\x1b[99999999999~\x1b[A"), std::vector<TermEvent>{K(TermKey::Up)});
  // 2^32 + 3 would wrap to 3 (Delete) in a 32-bit integer.
  EXPECT_EQ(Parse("\x1b[4294967299~"), std::vector<TermEvent>{});
  // A huge mouse column stays at the cap instead of turning negative.
  auto mouse = Parse("\x1b[<0;99999999999;5M");
  ASSERT_EQ(mouse.size(), 1u);
  // The number is capped at 0xFFFF before the step to counting from 0, which gives 65534. The row
  // after it is still read correctly.
  EXPECT_EQ(mouse[0].column, 0xFFFF - 1);
  EXPECT_EQ(mouse[0].row, 4);
}
