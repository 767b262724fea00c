// Loading shared libraries by device path and finding their exports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/base/winerror.h"
#include "platform/files/module_path.h"
#include "platform/files/paths.h"
#include "platform/modules/libloader.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Each test gets a fresh temporary directory that the fixture makes the program directory, puts
// library files there, loads them by name and looks up an export. Handles are counted: a load adds
// one, FreeLibrary takes one away, and the handle goes bad once the count is used up. Failures
// come back as a null or false result with the reason in GetLastError, which is read before
// another library call can replace it.
typedef unsigned int (*GetOemIdProc)();

// A program directory of the test's own holding `name` copied from the
// test library.
class ModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/modules_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // No file called "program" is created; the path only serves to make dir_ the program
    // directory.
    CString program = HostPathToDevice(dir_ + "/program");
    platform_test::SetModuleFileName(program);
  }
  void TearDown() override {
    // The override outlives the fixture, so it is cleared before the directory it names is
    // removed.
    platform_test::SetModuleFileName(nullptr);
    RemoveTree(dir_);
  }
  void Copy(const std::string& name) {
    std::ifstream in(OEM_LIBRARY_PATH, std::ios::binary);
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << in.rdbuf();
  }
  std::string dir_;
};

// The step through void (*)() keeps compilers from warning about a cast between unlike function
// types.
unsigned int Call(FARPROC proc) { return reinterpret_cast<GetOemIdProc>(reinterpret_cast<void (*)()>(proc))(); }

TEST_F(ModulesTest, ABareNameIsFoundInTheProgramDirectoryIgnoringCase) {
  Copy("oem.dll");
  HMODULE m = LoadLibrary(u"OEM.DLL");
  ASSERT_NE(m, nullptr);
  FARPROC proc = GetProcAddress(m, u"GetOemId");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(Call(proc), 0x4F454D31u);
  EXPECT_EQ(GetProcAddress(m, "GetOemId"), proc);
  // A second load is the same module, counted.
  HMODULE again = LoadLibrary((HostPathToDevice(dir_) + u"\\OEM.DLL"));
  EXPECT_EQ(again, m);
  EXPECT_TRUE(FreeLibrary(again));
  // Two loads less one free leave a count of one, so the module must still answer.
  EXPECT_NE(GetProcAddress(m, u"GetOemId"), nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ModulesTest, MissingFilesNonLibrariesAndMissingExportsFailWithTheirCodes) {
  EXPECT_EQ(LoadLibrary(u"OEM.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(dir_ + "/OEM.DLL") << "not a library";
  EXPECT_EQ(LoadLibrary(u"OEM.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));

  Copy("OTHER.DLL");
  HMODULE m = LoadLibrary(u"OTHER.DLL");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetProcAddress(m, u"NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(GetProcAddress(m, u"GetOemId"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
