/*
 * Runs the configuration program on two threads: the test's thread blocks in InitInstance, while a
 * second one sends input and reads windows through the headless display. The dialog's handle is
 * looked up once and kept in dialog_, on which the control helpers and the message box search
 * depend; ended_ tells the second thread that the program has returned. The registry helpers reach
 * the stored settings directly, without the dialog.
 */
#include "tests/config_dialog/program_driver.h"

#include <thread>

#include "app/kalvnccfg_app.h"
#include "platform/base/systime.h"
#include "platform/display/headless_testing.h"
#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "progress/progress_job.h"
#include "settings/vnc_server_settings.h"
#include "tests/support/settings_values.h"

// The program's application object, as the executable has it.
CkalVNCCfgApp theApp;

const CString kDialogTitle(u" Quintara Configuration");

void ProgramTest::SetUp() {
  headless::Start();
  platform_test::CloseRegistry();
  state_ = new TempStateDir;
  theApp.m_nThreadID = GetCurrentThreadId();
  progress_test::SetPositionLog(&positions_);
}

void ProgramTest::TearDown() {
  // The log points into this fixture, so it is dropped before the fixture goes.
  progress_test::SetPositionLog(nullptr);
  platform_test::CloseRegistry();
  delete state_;
}

void ProgramTest::RunProgram(const std::function<void()>& person) {
  std::thread driver([&] {
    person();
    // Close whatever is still open (a message box first, then the dialog).
    for (int i = 0; i < 5 && dialog_ != nullptr && IsWindow(dialog_) && IsWindowVisible(dialog_); ++i)
      headless::Key(VK_ESCAPE);
  });
  ended_ = false;
  EXPECT_FALSE(theApp.InitInstance());
  ended_ = true;
  driver.join();
}

HWND ProgramTest::Dialog() {
  // Kept across runs: a test that runs the program again sets dialog_ to null first, or it would
  // get the old window.
  if (dialog_ == nullptr) dialog_ = headless::WaitForWindow(kDialogTitle);
  return dialog_;
}

HWND ProgramTest::Control(int id) { return headless::FindControl(Dialog(), id); }
bool ProgramTest::Checked(int id) { return headless::State(Control(id)).check == BST_CHECKED; }
bool ProgramTest::Enabled(int id) { return headless::State(Control(id)).enabled; }
CString ProgramTest::Text(int id) { return headless::State(Control(id)).text; }
HWND ProgramTest::FocusedControl() { return headless::FocusOf(Dialog()); }

// The dialog carries the same caption as its boxes and is told apart only by dialog_, so call
// Dialog() first once it may be open, or the dialog itself can be returned. A timeout of 0 looks
// once.
HWND ProgramTest::MessageBoxOver(const CString& caption, int timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    for (HWND h : headless::TopLevelWindows())
      if (h != dialog_ && headless::State(h).text == caption) return h;
    if (static_cast<int>(GetTickCount() - start) >= timeoutMs) return nullptr;
    // The box appears from the program's thread; look again shortly.
    Sleep(5);
  }
}

int ProgramTest::AnswerBoxesUntilEnd() {
  int boxes = 0;
  // Bounded, so a dialog that failed to end shows as a failure, not a hang.
  DWORD start = GetTickCount();
  while (!ended_ && GetTickCount() - start < 5000) {
    HWND box = MessageBoxOver(kDialogTitle, 0);
    if (box == nullptr) {
      Sleep(5);
      continue;
    }
    ++boxes;
    headless::Key(VK_RETURN);
    // Without this wait the closing box could be found again and counted twice.
    headless::WaitForWindowGone(box);
  }
  return boxes;
}

CString ProgramTest::MessageText(HWND box) { return headless::State(headless::FindControl(box, 0xFFFF)).text; }

void ProgramTest::SetDword(LPCWSTR name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
  RegCloseKey(key);
}

std::optional<DWORD> ProgramTest::StoredDword(LPCWSTR name) {
  DWORD type = 0;
  auto data = StoredSetting(name, &type);
  if (!data || type != REG_DWORD || data->size() != 4) return std::nullopt;
  // Lowest byte first: 2C 01 00 00 gives 0x12C, which is 300. The top byte is widened before its
  // shift, since shifting 0x80 or more by 24 would overflow an int.
  return static_cast<DWORD>((*data)[0] | (*data)[1] << 8 | (*data)[2] << 16 | static_cast<DWORD>((*data)[3]) << 24);
}

std::optional<std::vector<BYTE>> ProgramTest::StoredBinary(LPCWSTR name) {
  DWORD type = 0;
  auto data = StoredSetting(name, &type);
  if (!data || type != REG_BINARY) return std::nullopt;
  return data;
}

bool ProgramTest::SettingsKeyExists() {
  HKEY key = nullptr;
  // Opens without creating, so asking leaves the store as it was.
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
