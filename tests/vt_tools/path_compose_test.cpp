// A name joined to a directory, as the registration command needs it.
#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "vt_tools/path_compose.h"

namespace {

TEST(PathCompose, JoinsResolvesAndKeepsCompletePaths) {
  struct Case {
    const char16_t* directory;
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"\\Program Files\\App\\", u"Demo.exe", u"\\Program Files\\App\\Demo.exe"},
      {u"\\Program Files\\App", u"Demo.exe", u"\\Program Files\\App\\Demo.exe"},
      {u"\\apps\\", u"sub\\Demo.exe", u"\\apps\\sub\\Demo.exe"},
      {u"\\apps\\", u".\\Demo.exe", u"\\apps\\Demo.exe"},
      {u"\\apps\\bin\\", u"..\\Demo.exe", u"\\apps\\Demo.exe"},
      {u"\\apps\\", u"..\\..\\..\\Demo.exe", u"\\Demo.exe"},
      {u"\\apps\\", u"\\Storage Card\\Demo.exe", u"\\Storage Card\\Demo.exe"},
      {u"\\apps\\", u"/tmp/x/../Demo.exe", u"\\tmp\\Demo.exe"},
      {u"\\apps\\", u"a\\\\b", u"\\apps\\a\\b"},
      {u"\\apps\\", u"", u"\\apps"},
      {u"\\", u"..", u"\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.directory) + " + " + WideToUtf8(c.name));
    // Both sides are compared as UTF-8, so a failure prints readable paths.
    EXPECT_EQ(WideToUtf8(VT_CombinePath(c.directory, c.name).str()), WideToUtf8(c.expected));
  }
}

}  // namespace
