// dlgtest on a real terminal emulator: the terminal cursor follows the focus
// (so screen readers and braille displays can), and the mouse acts where it
// clicks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/cell_screen.h"
#include "tests/support/temp_state_dir.h"
#include "tests/support/tmux_screen.h"

namespace {

constexpr int kWaitMs = 10000;
const std::string kScript = std::string(QUINTARA_SOURCE_DIR) + "/resources/kalVNCCfg.rc";

std::vector<std::u32string> Rows(const std::string& screen) {
  std::vector<std::u32string> rows;
  size_t start = 0;
  for (;;) {
    size_t end = screen.find('\n', start);
    rows.push_back(DecodeUtf8(screen.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) return rows;
    start = end + 1;
  }
}

std::u32string U32(const std::string& utf8) { return DecodeUtf8(utf8); }

enum class Control { kCheckBox, kEdit, kButton };

struct Focus {
  Control kind;
  const char* label;  // a check box's or button's text; the label above an edit
};

// Whether the cursor stands inside the control `focus` names: on a check
// box's mark, at the start of a button's label, or on the text row of the
// edit below the label.
bool CursorIn(const std::vector<std::u32string>& rows, TmuxScreen::Cursor c, const Focus& focus) {
  if (!c.visible || c.row < 0 || c.row >= static_cast<int>(rows.size())) return false;
  const std::u32string& row = rows[c.row];
  const std::u32string label = U32(focus.label);
  auto at = [&](int r, int col) { return r >= 0 && r < static_cast<int>(rows.size()) && col >= 0 &&
                                         col < static_cast<int>(rows[r].size()) ? rows[r][col] : U'\0'; };
  switch (focus.kind) {
    case Control::kCheckBox:
      return (at(c.row, c.column) == U'\u2610' || at(c.row, c.column) == U'\u2612') &&
             row.compare(c.column + 2, label.size(), label) == 0;
    case Control::kButton:
      return row.compare(c.column, label.size(), label) == 0;
    case Control::kEdit: {
      // Inside the frame: a border to the left on this row, the frame's top
      // line above, and the label above that.
      int left = c.column;
      while (left >= 0 && at(c.row, left) != U'\u2502') --left;
      return left >= 0 && at(c.row - 1, c.column) == U'\u2500' && c.column > left &&
             rows[c.row - 2].find(label) != std::u32string::npos;
    }
  }
  return false;
}

class TerminalFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!TmuxScreen::Available(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(tmux_.Start(86, 24, {DLGTEST_PATH, kScript, "30005"}, {"LC_ALL=C.UTF-8"}));
    ASSERT_TRUE(tmux_.WaitForText("Cancel", kWaitMs)) << tmux_.Text();
  }
  // Waits until `done` holds for the screen and the cursor.
  bool WaitFor(const std::function<bool(const std::vector<std::u32string>&, TmuxScreen::Cursor)>& done) {
    for (int waited = 0; waited < kWaitMs; waited += 20) {
      std::vector<std::u32string> rows = Rows(tmux_.Text());
      if (done(rows, tmux_.CursorPosition())) return true;
      usleep(20 * 1000);  // polling a terminal emulator: nothing to await
    }
    return false;
  }
  void ExpectCursorIn(const Focus& focus) {
    EXPECT_TRUE(WaitFor([&](const auto& rows, TmuxScreen::Cursor c) { return CursorIn(rows, c, focus); }))
        << "the cursor at column " << tmux_.CursorPosition().column << ", row " << tmux_.CursorPosition().row
        << (tmux_.CursorPosition().visible ? "" : " (hidden)") << " is not in \"" << focus.label << "\"\n"
        << tmux_.Text();
  }
  // A left click (press and release) at a cell, as the terminal reports it.
  void Click(int column, int row) {
    std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    tmux_.Bytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
  }
  // Where `needle` starts on the screen.
  bool Find(const std::string& needle, int* column, int* row) {
    std::vector<std::u32string> rows = Rows(tmux_.Text());
    for (size_t r = 0; r < rows.size(); ++r) {
      size_t at = rows[r].find(U32(needle));
      if (at != std::u32string::npos) {
        *column = static_cast<int>(at);
        *row = static_cast<int>(r);
        return true;
      }
    }
    return false;
  }

  TempStateDir state_;
  TmuxScreen tmux_;
};

TEST_F(TerminalFocus, TheCursorStandsInTheFocusedControlAfterEveryTabShiftTabAndKey) {
  const Focus first{Control::kCheckBox, "Enable file transfers"};
  const Focus primary{Control::kEdit, "Primary password"};
  ExpectCursorIn(first);
  tmux_.Keys({"Tab"});
  ExpectCursorIn(primary);
  // Typing moves the caret, and the cursor with it.
  for (const char* key : {"a", "b", "c"}) {
    int before = tmux_.CursorPosition().column;
    tmux_.Literal(key);
    EXPECT_TRUE(WaitFor([&](const auto& rows, TmuxScreen::Cursor c) {
      return c.column == before + 1 && CursorIn(rows, c, primary);
    })) << "after typing " << key << "\n" << tmux_.Text();
  }
  const Focus forward[] = {
      {Control::kEdit, "View-only password"},
      {Control::kCheckBox, "Block remote input events"},
      {Control::kCheckBox, "Block remote input on local activity"},
      {Control::kEdit, "Inactivity timeout in seconds"},
      {Control::kCheckBox, "Enable built-in HTTP server"},
      {Control::kCheckBox, "Log information to log file"},
      {Control::kCheckBox, "Log detailed debugging information"},
      {Control::kCheckBox, "Enable Quintara service"},
      {Control::kButton, "OK"},
      {Control::kButton, "Cancel"},
      {Control::kButton, "Help"},
      first,
  };
  for (const Focus& f : forward) {
    SCOPED_TRACE(std::string("Tab to ") + f.label);
    tmux_.Keys({"Tab"});
    ExpectCursorIn(f);
  }
  const Focus backward[] = {
      {Control::kButton, "Help"},
      {Control::kButton, "Cancel"},
      {Control::kButton, "OK"},
      {Control::kCheckBox, "Enable Quintara service"},
  };
  for (const Focus& f : backward) {
    SCOPED_TRACE(std::string("Shift+Tab to ") + f.label);
    tmux_.Keys({"BTab"});
    ExpectCursorIn(f);
  }
  tmux_.Keys({"Escape"});
  EXPECT_EQ(tmux_.WaitExit(kWaitMs), 2);
}

TEST_F(TerminalFocus, AClickOnAButtonPressesIt) {
  int column = -1, row = -1;
  ASSERT_TRUE(Find("OK", &column, &row)) << tmux_.Text();
  Click(column, row);
  EXPECT_EQ(tmux_.WaitExit(kWaitMs), 1) << tmux_.Text();
}

TEST_F(TerminalFocus, AClickInAnEditPutsTheCaretThere) {
  tmux_.Keys({"Tab"});
  tmux_.Literal("abcdef");
  TmuxScreen::Cursor end;
  ASSERT_TRUE(WaitFor([&](const auto&, TmuxScreen::Cursor c) {
    end = c;
    return c.visible && c.column >= 6;
  }));
  ASSERT_TRUE(WaitFor([&](const auto& rows, TmuxScreen::Cursor c) {
    return c.column == end.column && rows[c.row].compare(c.column - 6, 6, U"******") == 0;  // masked
  })) << tmux_.Text();
  // A click on the third character: the caret goes before it, and typing
  // goes on from there.
  Click(end.column - 4, end.row);
  EXPECT_TRUE(WaitFor([&](const auto&, TmuxScreen::Cursor c) { return c.column == end.column - 4 && c.row == end.row; }))
      << "cursor at column " << tmux_.CursorPosition().column;
  tmux_.Literal("X");
  EXPECT_TRUE(WaitFor([&](const auto& rows, TmuxScreen::Cursor c) {
    return c.column == end.column - 3 && rows[c.row].compare(end.column - 6, 7, U"*******") == 0;
  })) << tmux_.Text();
  tmux_.Keys({"Escape"});
  EXPECT_EQ(tmux_.WaitExit(kWaitMs), 2);
}

}  // namespace
