// Start-up as a person meets it: the refusal when the administrative service
// does not answer, and the application's message box from a string id.
#include <gtest/gtest.h>

#include <thread>

#include "admin_commands/status_command.h"
#include "app/kalvnccfg_app.h"
#include "platform/display/headless_testing.h"
#include "platform/framework/afxwin.h"
#include "resources/resource.h"
#include "tests/config_dialog/program_driver.h"

namespace {

using StartupTest = ProgramTest;

TEST_F(StartupTest, ServiceNotAnsweringShowsTheRefusalOnceAndNoDialog) {
  // The refusal comes at start-up, so the status must be 0 before InitInstance runs.
  admin_test::SetExecutedStatus(0);
  int boxes = 0;
  RunProgram([&] {
    // This box carries the application's name, not the dialog's caption, so a search for
    // kDialogTitle would not find it.
    HWND box = headless::WaitForWindow(u"config_dialog_tests");
    ASSERT_NE(box, nullptr);
    ++boxes;
    CString expected;
    expected.LoadString(IDS_SERVICE_NOT_STARTED);
    EXPECT_EQ(MessageText(box), expected);
    EXPECT_NE(headless::FindControl(box, 20), nullptr);  // the stop icon
    EXPECT_NE(headless::FindControl(box, IDOK), nullptr);
    EXPECT_EQ(headless::FindWindowByCaption(kDialogTitle), nullptr);
    headless::Key(VK_RETURN);
    EXPECT_TRUE(headless::WaitForWindowGone(box));
  });
  // Outside the lambda, so a failed ASSERT in there cannot skip it; the status would otherwise
  // stay 0 for later tests in the process.
  admin_test::SetExecutedStatus(1);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(headless::FindWindowByCaption(u"config_dialog_tests"), nullptr);
  EXPECT_EQ(headless::FindWindowByCaption(kDialogTitle), nullptr);
  EXPECT_FALSE(SettingsKeyExists());
}

TEST_F(StartupTest, MessageBoxByStringIdShowsAMissingStringAsEmptyText) {
  int result = 0;
  // The box blocks its caller until it is answered, so a second thread has to press Enter.
  std::thread person([] {
    HWND box = headless::WaitForWindow(u"config_dialog_tests");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(headless::State(headless::FindControl(box, 0xFFFF)).text, CString());
    headless::Key(VK_RETURN);
  });
  // The id 4711 stands for a string the resources lack: the box must still open, with empty text,
  // and return normally.
  result = MessageBoxByStringId(4711, MB_OK | MB_ICONEXCLAMATION, 0);
  person.join();
  EXPECT_EQ(result, IDOK);
}

}  // namespace
