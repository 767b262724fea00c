// Runs the configuration program in this process on the headless display:
// the test's thread is the program's main thread (it runs InitInstance, and
// with it the modal dialog), while a second thread plays the person at the
// keyboard. Each test gets a fresh device state directory.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/windows/winuser.h"
#include "tests/support/temp_state_dir.h"

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the program to its end while `person` acts on the dialog (or on
  // whatever the program shows first). Whatever the person leaves open is
  // cancelled with Escape afterwards, so a failed expectation cannot hang.
  void RunProgram(const std::function<void()>& person);

 public:
  // --- for the person (table cases call these too) ---
  HWND Dialog();  // waits for the configuration dialog
  HWND Control(int id);
  bool Checked(int id);
  bool Enabled(int id);
  CString Text(int id);
  HWND FocusedControl();
  // A message box over the dialog (caption `caption`), waiting up to
  // `timeoutMs` for it; null when none came.
  HWND MessageBoxOver(const CString& caption, int timeoutMs);
  // The text of a message box.
  CString MessageText(HWND box);
  // Answers (with Enter) every message box over the dialog until the program
  // has ended (at most 5 s); returns how many there were.
  int AnswerBoxesUntilEnd();

 protected:
  // --- the registry before and after ---
  void SetDword(LPCWSTR name, DWORD value);
  std::optional<DWORD> StoredDword(LPCWSTR name);
  std::optional<std::vector<BYTE>> StoredBinary(LPCWSTR name);
  bool SettingsKeyExists();

  std::vector<int> positions_;  // every SetPos of the run, in order
  HWND dialog_ = nullptr;
  std::atomic<bool> ended_{false};  // InitInstance has returned

 private:
  TempStateDir* state_ = nullptr;
};

// The caption the dialog and its warnings carry.
extern const CString kDialogTitle;
