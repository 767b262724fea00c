// Golden screens: the program's dialog templates as the terminal display
// draws them, compared with checked-in snapshots (tests/support/screen_snapshot.h).
#include <gtest/gtest.h>

#include "platform/controls/commctrl.h"
#include "platform/terminal_display/screen_composer.h"
#include "tests/support/screen_snapshot.h"
#include "tools/dlgtest/dialog_runner.h"
#include "tools/dlgtest/script_loader.h"

namespace {

const std::string kScript = std::string(QUINTARA_SOURCE_DIR) + "/resources/kalVNCCfg.rc";
const std::string kSnapshots = std::string(QUINTARA_SOURCE_DIR) + "/tests/tools/dlgtest/snapshots/";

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

TEST(TerminalRendering, SnapshotIsTheDialogAloneAtSixByThirteenPixels) {
  CellScreen cells = SnapshotDialog(Template(30005));
  EXPECT_EQ(cells.columns(), 86);
  EXPECT_EQ(cells.rows(), 23);
  EXPECT_EQ(TrimmedText(cells), TrimmedText(RenderDialogOnTerminal(Template(30005), nullptr, 86, 23)));
}
