// The program's compiled resources, and a modal run of the configuration
// dialog's template driven through the headless display.
#include <gtest/gtest.h>

#include <thread>

#include "platform/display/headless_testing.h"
#include "platform/framework/afxwin.h"
#include "resources/resource.h"

namespace {

// One control as a template should hold it, with position and size in dialog units. Both template
// tests build their tables from it, but the progress dialog's test compares only id, class, text,
// y and style, so x, cx and cy in its rows are not checked.
struct Expected {
  WORD id;
  const char16_t* cls;
  const char16_t* text;
  short x, y, cx, cy;
  DWORD style;  // beyond WS_CHILD | WS_VISIBLE
};

// Controls are compared by index, because their order in the template is also the order in which
// Tab visits them. Moving a control in the resource fails this test even if nothing else about it
// changes.
TEST(ResourcesTest, ConfigurationDialogTemplateHasEveryControlInTabOrder) {
  const DialogTemplate* d = FindDialogTemplate(IDD_KALVNCCFG_DIALOG);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->style, 0x90C800C0u);
  EXPECT_EQ(d->exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
  EXPECT_EQ(d->cx, 335);
  EXPECT_EQ(d->cy, 170);
  EXPECT_EQ(d->caption, u"Quintara Configuration");
  EXPECT_EQ(d->fontName, u"MS Shell Dlg");
  EXPECT_EQ(d->pointSize, 8);
  // These masks hold the styles shared by several rows. Labels carry no WS_TABSTOP, so Tab passes
  // over them to the field that follows.
  const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP, label = SS_LEFT | WS_GROUP;
  const DWORD password = ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
  const Expected expected[] = {
      {119, u"Button", u"Enable file transfers", 175, 125, 145, 10, check},
      {116, u"Static", u"Primary password", 15, 60, 134, 10, label},
      {113, u"Edit", u"", 15, 70, 80, 15, password},
      {117, u"Static", u"View-only password", 15, 90, 136, 10, label},
      {114, u"Edit", u"", 15, 100, 80, 15, password},
      {107, u"Button", u"Block remote input events", 175, 60, 145, 10, check},
      {109, u"Button", u"Block remote input on local activity", 175, 70, 145, 10, check},
      {111, u"Static", u"Inactivity timeout in seconds", 180, 80, 140, 10, label},
      {110, u"Edit", u"", 180, 90, 40, 15, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {129, u"Button", u"Enable built-in HTTP server", 20, 30, 140, 10, check},
      {132, u"Button", u"Log information to log file", 175, 20, 145, 10, check},
      {133, u"Button", u"Log detailed debugging information", 175, 30, 145, 10, check},
      {134, u"Button", u"Enable Quintara service", 15, 20, 145, 10, check},
      {1, u"Button", u"OK", 135, 145, 60, 15, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {2, u"Button", u"Cancel", 200, 145, 60, 15, BS_PUSHBUTTON | WS_TABSTOP},
      {57670, u"Button", u"Help", 265, 145, 60, 15, BS_PUSHBUTTON | WS_TABSTOP},
      {121, u"Button", u"File transfer", 170, 115, 155, 25, BS_GROUPBOX},
      {105, u"Button", u"Incoming connections", 10, 50, 155, 90, BS_GROUPBOX},
      {115, u"Button", u"Input handling", 170, 50, 155, 60, BS_GROUPBOX},
      {122, u"Button", u"Quintara service", 10, 10, 155, 35, BS_GROUPBOX},
      {123, u"Button", u"Logging", 170, 10, 155, 35, BS_GROUPBOX},
  };
  // The count has to match before the loop, which indexes d->items by the table's length and would
  // run past the end of a shorter template.
  ASSERT_EQ(d->items.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const DialogItemTemplate& item = d->items[i];
    SCOPED_TRACE(testing::Message() << "control " << i << " (" << e.id << ")");
    EXPECT_EQ(item.id, e.id);
    EXPECT_EQ(item.className, e.cls);
    EXPECT_EQ(item.text, e.text);
    EXPECT_EQ(item.x, e.x);
    EXPECT_EQ(item.y, e.y);
    EXPECT_EQ(item.cx, e.cx);
    EXPECT_EQ(item.cy, e.cy);
    // The two styles left out of the table are added back here, and the comparison is exact: a
    // style bit too many fails just like a missing one.
    EXPECT_EQ(item.style, WS_CHILD | WS_VISIBLE | e.style);
  }
}

TEST(ResourcesTest, ProgressDialogTemplate) {
  const DialogTemplate* d = FindDialogTemplate(IDD_PROGRESS);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caption, u"Please wait...");
  EXPECT_EQ(d->cx, 329);
  EXPECT_EQ(d->cy, 70);
  EXPECT_TRUE(d->style & DS_CENTER);
  EXPECT_TRUE(d->style & WS_CAPTION);
  // Without WS_SYSMENU the title bar has no close box, which leaves the Cancel button as the
  // dialog's own way to ask for an end.
  EXPECT_FALSE(d->style & WS_SYSMENU);
  EXPECT_EQ(d->exStyle, static_cast<DWORD>(WS_EX_TOOLWINDOW));
  const Expected expected[] = {
      {1796, u"Static", u"Progress:", 35, 7, 287, 8, SS_LEFT | WS_GROUP},
      {1783, u"msctls_progress32", u"", 35, 17, 287, 14, WS_BORDER},
      {1797, u"Static", u"Details:", 35, 39, 287, 8, SS_LEFT | WS_GROUP},
      {1784, u"msctls_progress32", u"", 35, 49, 287, 14, WS_BORDER},
      {1798, u"Static", u"", 7, 7, 20, 20, SS_ICON | WS_GROUP},
      {1785, u"Button", u"Cancel", 140, 1, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  ASSERT_EQ(d->items.size(), std::size(expected));
  // The loop relies on the count asserted above, as in the configuration dialog's test.
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(testing::Message() << "control " << i);
    EXPECT_EQ(d->items[i].id, expected[i].id);
    EXPECT_EQ(d->items[i].className, expected[i].cls);
    EXPECT_EQ(d->items[i].text, expected[i].text);
    EXPECT_EQ(d->items[i].y, expected[i].y);
    EXPECT_EQ(d->items[i].style, WS_CHILD | WS_VISIBLE | expected[i].style);
  }
}

TEST(ResourcesTest, StringTableAndIcon) {
  struct Case {
    UINT id;
    const char16_t* text;
  } cases[] = {
      {130, u"Attention! Running Quintara without setting a password is a dangerous security risk.\nWe recommend to use "
            u"a password containing small and capital characters and numbers."},
      {139, u"Quintara Configuration"},
      {144, u"Saving settings"},
      {7093, u"Please wait..."},
      {7094, u"Progress:"},
      {7095, u"Details:"},
      {7096, u"Cancel"},
      {7097, u"Action will be cancelled..."},
      {7384, u"The service 'kalAdminSrv' is not started!\nDue to this the Quintara Configuration can not be started!\n\n"
             u"Please start the Windows service manager 'services.msc', ensure the startup type of the service is "
             u"'Automatic' and start the service."},
      {7332, u""},
      {140, u""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "string " << c.id);
    // A new string for each row, so that text loaded for the row before cannot be taken for this
    // one's. This matters most for the rows that expect an empty text.
    CString s;
    s.LoadString(c.id);
    EXPECT_EQ(s, CString(c.text));
  }
  HICON icon = LoadIcon(AfxFindResourceHandle(MAKEINTRESOURCE(135), nullptr), MAKEINTRESOURCE(IDR_MAINFRAME));
  ASSERT_NE(icon, nullptr);
  SIZE size{};
  GetIconSize(icon, &size);
  EXPECT_EQ(size.cx, 32);
  // An id without an icon has to give null and not some default icon.
  EXPECT_EQ(LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(7702)), nullptr);
}

// DoModal keeps this thread busy until the dialog closes, so a second thread plays the user: it
// waits for the window, checks the layout and focus, types, and finally closes the dialog with
// Escape.
TEST(ResourcesTest, ConfigurationTemplateRunsModallyAndEscapeCancels) {
  // The display has to be running before the dialog is created and before the driver looks for its
  // window.
  headless::Start();
  CDialog dlg(IDD_KALVNCCFG_DIALOG);
  std::thread driver([] {
    HWND h = headless::WaitForWindow(u"Quintara Configuration");
    ASSERT_NE(h, nullptr);
    // Dialog units to pixels with the 6 x 13 metric: 335 x 170 -> 502 x 276.
    RECT client;
    GetClientRect(h, &client);
    // A horizontal unit is a quarter of the character width and a vertical one an eighth of its
    // height: 335 * 6 / 4 = 502.5 and 170 * 13 / 8 = 276.25, both cut to whole pixels.
    EXPECT_EQ(client.right, 502);
    EXPECT_EQ(client.bottom, 276);
    // Control 119 comes first in the template and has WS_TABSTOP, so it gets the focus when the
    // dialog opens.
    HWND first = headless::FindControl(h, 119);
    EXPECT_TRUE(headless::State(first).focused);
    headless::Key(VK_TAB);  // 113, the primary password
    headless::Type(u"secret12345");
    auto password = headless::State(headless::FindControl(h, 113));
    EXPECT_TRUE(password.focused);
    // The field has ES_PASSWORD, but the state reports the text it holds and not the masking
    // characters.
    EXPECT_EQ(password.text, CString(u"secret12345"));
    headless::Key(VK_TAB, headless::kShift);
    EXPECT_TRUE(headless::State(first).focused);
    // Space toggles a BS_AUTOCHECKBOX without any help from the dialog's code, so the plain
    // CDialog used here is enough.
    headless::Key(VK_SPACE);
    EXPECT_EQ(headless::State(first).check, BST_CHECKED);
    // Escape reaches a dialog as IDCANCEL. This ends the modal loop and lets DoModal return on the
    // test's thread.
    headless::Key(VK_ESCAPE);
  });
  INT_PTR result = dlg.DoModal();
  // The driver must have ended before the results are judged, and a std::thread destroyed while
  // still joinable would terminate the program.
  driver.join();
  EXPECT_EQ(result, IDCANCEL);
  // After the modal run the object is detached from its window, and the window itself is gone from
  // the display.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(headless::FindWindowByCaption(u"Quintara Configuration"), nullptr);
}

}  // namespace
