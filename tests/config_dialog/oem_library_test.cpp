// The dialog's construction: the device library's identifier when the
// program's directory holds one, 0 otherwise.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "config_dialog/kalvnccfg_dlg.h"
#include "platform/files/module_path.h"
#include "platform/files/paths.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Gives each test an empty directory of its own and makes it the program's, by setting a module
// file name inside it. No file is created under that name.
class OemLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, since mkdtemp writes the real suffix into it.
    char tmpl[] = "/tmp/oem_library_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    platform_test::SetModuleFileName(HostPathToDevice(dir_ + "/kalVNCCfg"));
  }
  void TearDown() override {
    platform_test::SetModuleFileName(nullptr);
    RemoveTree(dir_);
  }
  std::string dir_;
};

TEST_F(OemLibraryTest, IdentifierComesFromTheLibraryBesideTheProgram) {
  {
    CkalVNCCfgDlg dialog;
    EXPECT_EQ(dialog.GetOemIdentifier(), 0u);
    EXPECT_EQ(CString(dialog.GetTitle()), CString(u" Quintara Configuration"));
  }
  std::ifstream in(OEM_LIBRARY_PATH, std::ios::binary);
  // The temporary stream closes at the end of this statement, so the copy is complete before the
  // next dialog is constructed.
  std::ofstream(dir_ + "/OEM.DLL", std::ios::binary) << in.rdbuf();
  CkalVNCCfgDlg dialog;
  EXPECT_EQ(dialog.GetOemIdentifier(), 0x4F454D31u);
}

}  // namespace
