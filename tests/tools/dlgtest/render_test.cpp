// Golden screens: the program's dialog templates as the terminal display
// draws them, compared with checked-in snapshots (tests/support/screen_snapshot.h).
#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "platform/controls/commctrl.h"
#include "platform/terminal/cell_screen.h"
#include "platform/terminal_display/screen_composer.h"
#include "tests/support/screen_snapshot.h"
#include "tools/dlgtest/dialog_runner.h"
#include "tools/dlgtest/script_loader.h"

namespace {

// Renders dialog templates from the resource script into character cells and checks the result,
// either against snapshot files or by searching the text, borders and colours. Each test takes a
// template by id from a resource set loaded once for the process. A test can pass a function that
// changes the dialog's controls before it is drawn; nullptr leaves the dialog as the template has
// it.
const std::string kScript = std::string(QUINTARA_SOURCE_DIR) + "/resources/kalVNCCfg.rc";
const std::string kSnapshots = std::string(QUINTARA_SOURCE_DIR) + "/tests/tools/dlgtest/snapshots/";

// The first call loads and registers the script, so a load error is reported in whichever test
// runs first. The set is never freed, which keeps the returned references valid for the whole run.
// An unknown id gives the shared empty template instead of a failure here.
const DialogTemplate& Template(UINT id) {
  static ResourceSet* set = [] {
    auto* s = new ResourceSet;
    std::string error;
    if (!LoadResourceScript(kScript, s, &error)) ADD_FAILURE() << error;
    RegisterResources(*s);
    return s;
  }();
  static DialogTemplate empty;
  auto it = set->dialogs.find(id);
  return it != set->dialogs.end() ? it->second : empty;
}

// The leading :: reaches the shared helper of the same name, which also takes the snapshot
// directory.
void ExpectSnapshot(const std::string& name, const CellScreen& cells) { ::ExpectSnapshot(kSnapshots, name, cells); }

// The configuration dialog as it opens on an empty registry.
void InitialState(HWND d) {
  CheckDlgButton(d, 129, BST_CHECKED);
  CheckDlgButton(d, 132, BST_CHECKED);
  for (int id : {134, 119, 57670, 111, 110}) EnableWindow(GetDlgItem(d, id), FALSE);
  SetDlgItemText(d, 113, u"~~~~~~~~");
  SetDlgItemText(d, 114, u"~~~~~~~~");
  SetDlgItemText(d, 110, u"3");
  SetWindowText(d, u" Quintara Configuration");
}

// The range is set before the position, since a progress bar limits its position to its range.
// With 0 to 100, the position reads as a percentage.
void SetBar(HWND d, int id, int position) {
  SendDlgItemMessage(d, id, PBM_SETRANGE32, 0, 100);
  SendDlgItemMessage(d, id, PBM_SETPOS, position, 0);
}

// A job with one range: no lower label and bar, no Cancel button.
void UpperBarAtHalf(HWND d) {
  SetBar(d, 1783, 50);
  for (int id : {1797, 1784, 1785}) ShowWindow(GetDlgItem(d, id), SW_HIDE);
}

void BothBars(HWND d) {
  SetBar(d, 1783, 50);
  SetBar(d, 1784, 25);
  ShowWindow(GetDlgItem(d, 1785), SW_HIDE);
}

}  // namespace

TEST(TerminalRendering, ConfigurationDialogAtFullScale) {
  ExpectSnapshot("30005_86x24", RenderDialogOnTerminal(Template(30005), nullptr, 86, 24));
}

TEST(TerminalRendering, ConfigurationDialogInitialisedOnAnEightyColumnTerminal) {
  ExpectSnapshot("30005_initialised_80x24", RenderDialogOnTerminal(Template(30005), &InitialState, 80, 24));
}

TEST(TerminalRendering, ProgressDialogWithOneBarAtHalf) {
  ExpectSnapshot("67_upper_half_86x24", RenderDialogOnTerminal(Template(67), &UpperBarAtHalf, 86, 24));
}

TEST(TerminalRendering, ProgressDialogWithBothBars) {
  ExpectSnapshot("67_both_bars_86x24", RenderDialogOnTerminal(Template(67), &BothBars, 86, 24));
}

// At 86 columns and wider every item's text must appear in full with no ellipsis anywhere; at 80
// the cut must be visible.
TEST(TerminalRendering, EveryLabelIsWholeFromEightySixColumnsAndACutOneShowsIt) {
  const DialogTemplate& dialog = Template(30005);
  for (int columns : {86, 100, 132}) {
    SCOPED_TRACE(columns);
    std::string text = TrimmedText(RenderDialogOnTerminal(dialog, nullptr, columns, 30));
    // An item without text passes, because searching for an empty string succeeds at 0.
    for (const DialogItemTemplate& item : dialog.items)
      EXPECT_NE(text.find(WideToUtf8(item.text)), std::string::npos) << WideToUtf8(item.text) << " in\n" << text;
    EXPECT_EQ(text.find("…"), std::string::npos) << text;
  }
  // Squeezed: the two longest labels are cut, and say so.
  std::string text = TrimmedText(RenderDialogOnTerminal(dialog, nullptr, 80, 24));
  // Both cut labels fill 33 cells, 32 characters and the ellipsis: this 34-character label loses
  // its last two letters.
  EXPECT_NE(text.find("Log detailed debugging informati…"), std::string::npos) << text;
  EXPECT_NE(text.find("Block remote input on local acti…"), std::string::npos) << text;
}

// Where `word` starts in the cells: false when it is not there.
bool Find(const CellScreen& cells, const std::string& word, int* column, int* row) {
  // Rows are searched from the top and the first match wins. When nothing matches, the outputs
  // keep their old values.
  for (int r = 0; r < cells.rows(); ++r) {
    std::u32string line;
    // One code point per cell makes an index in the line equal to a column, which a UTF-8 byte
    // offset would not be once a border character comes before the word.
    for (int c = 0; c < cells.columns(); ++c) line += cells.at(c, r).ch;
    size_t at = line.find(DecodeUtf8(word));
    if (at == std::u32string::npos) continue;
    *column = static_cast<int>(at);
    *row = r;
    return true;
  }
  return false;
}

TEST(TerminalRendering, TheProgressDialogsCancelButtonIsAButtonLikeAnyOther) {
  // The template puts it over the empty end of the "Progress:" label; the
  // program moves it at run time, but as the template shows it, it is a
  // whole button: framed, showing the focus, and still framed when pressed.
  struct Case {
    const char* name;
    void (*prepare)(HWND);
    // Expected background under the first letter of "Cancel". Only the case that moves the focus
    // to 1783 expects the unfocused colour; pressing the button or changing the label leaves the
    // focus where it was.
    uint32_t textBackground;
  } cases[] = {
      {"fresh, with the focus", nullptr, 0x000080},
      {"without the focus", [](HWND d) { SetFocus(GetDlgItem(d, 1783)); }, 0xC0C0C0},
      {"pressed", [](HWND d) { SendDlgItemMessage(d, 1785, BM_SETSTATE, TRUE, 0); }, 0x000080},
      {"the label repainted", [](HWND d) { SetDlgItemText(d, 1796, u"Progress now:"); }, 0x000080},
  };
  // Each case renders a new dialog, so no state carries over from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellScreen cells = RenderDialogOnTerminal(Template(67), c.prepare, 86, 24);
    int column = 0, row = 0;
    ASSERT_TRUE(Find(cells, "Cancel", &column, &row)) << cells.Text();
    // The button is two rows high: its text shares the upper row with the top corners, and the row
    // below holds the bottom border.
    std::string top = cells.RowText(row), bottom = cells.RowText(row + 1);
    EXPECT_NE(top.find("┌──"), std::string::npos) << cells.Text();
    EXPECT_NE(top.find("──┐"), std::string::npos) << cells.Text();
    EXPECT_NE(bottom.find("└──"), std::string::npos) << cells.Text();
    EXPECT_NE(bottom.find("──┘"), std::string::npos) << cells.Text();
    // The label shares the button's lower row, and this word matches both "Progress:" and the
    // repainted "Progress now:".
    EXPECT_NE(bottom.find("Progress"), std::string::npos) << cells.Text();
    EXPECT_EQ(cells.at(column, row).bg, c.textBackground);
  }
}

TEST(TerminalRendering, SnapshotIsTheDialogAloneAtSixByThirteenPixels) {
  CellScreen cells = SnapshotDialog(Template(30005));
  EXPECT_EQ(cells.columns(), 86);
  EXPECT_EQ(cells.rows(), 23);
  // Compares characters only, so a difference in colours would not show here.
  EXPECT_EQ(TrimmedText(cells), TrimmedText(RenderDialogOnTerminal(Template(30005), nullptr, 86, 23)));
}
