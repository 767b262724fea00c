/*
 * Checks the translation between device paths, written with backslashes, and host paths, written
 * with slashes. Going to the host, a path that doesn't exist as spelled is matched against the
 * directories on disk without regard to case, and CreateFile is shown to find files the same way.
 * The tests build real trees in a temporary directory, because the result depends on what exists
 * there. The last test covers the program's own path, which is reported in device form and can be
 * replaced for a test.
 */
#include "platform/files/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/handles.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/files/module_path.h"
#include "tests/support/temp_state_dir.h"

namespace {

CString Device(const std::string& host) { return HostPathToDevice(host); }

}  // namespace

TEST(DevicePaths, BackslashesAndSlashesSeparate) {
  EXPECT_EQ(DevicePathToHost(u"\\nonexistent-root\\a/b.txt"), "/nonexistent-root/a/b.txt");
  EXPECT_EQ(DevicePathToHost(u"relative\\x.pcl"), "relative/x.pcl");
  EXPECT_EQ(HostPathToDevice("/tmp/a b/c"), u"\\tmp\\a b\\c");
}

TEST(DevicePaths, LookupIgnoresCaseWhenThePathDoesNotExistAsWritten) {
  TempStateDir dir;
  std::filesystem::create_directories(dir.path() + "/Sub Dir/Inner");
  std::ofstream(dir.path() + "/Sub Dir/Inner/Data.INI") << "x";
  // Parts that exist take their spelling from the disk, and a part with no match stays as written.
  // In the third row both directories are corrected while new.txt is kept; in the last row nothing
  // under the temporary directory matches.
  struct Case {
    std::string written;
    std::string expected;
  } cases[] = {
      {"/Sub Dir/Inner/Data.INI", "/Sub Dir/Inner/Data.INI"},
      {"/SUB DIR/inner/data.ini", "/Sub Dir/Inner/Data.INI"},
      {"/sub dir/INNER/new.txt", "/Sub Dir/Inner/new.txt"},  // a file about to be created
      {"/missing/inner/data.ini", "/missing/inner/data.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(DevicePathToHost(Device(dir.path() + c.written)), dir.path() + c.expected);
  }
  HANDLE file = CreateFile(Device(dir.path() + "\\SUB DIR\\INNER\\DATA.ini"), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST(DevicePaths, ExactSpellingWinsOverOtherCases) {
  TempStateDir dir;
  std::ofstream(dir.path() + "/b.txt") << "lower";
  std::ofstream(dir.path() + "/B.TXT") << "upper";
  EXPECT_EQ(DevicePathToHost(Device(dir.path() + "/B.TXT")), dir.path() + "/B.TXT");
  // B.txt exists in neither spelling but matches both files. 'B' (0x42) sorts before 'b' (0x62),
  // so B.TXT is chosen.
  EXPECT_EQ(DevicePathToHost(Device(dir.path() + "/B.txt")), dir.path() + "/B.TXT");  // smallest name
}

TEST(ModulePath, ProgramFileAndDirectoryInDeviceForm) {
  WCHAR name[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, name, MAX_PATH);
  ASSERT_GT(length, 0u);
  CString path(name);
  EXPECT_EQ(path.GetAt(0), u'\\');
  EXPECT_NE(path.Find(u"platform_files_tests"), -1);
  EXPECT_EQ(GetProgramDirectory(), path.Left(path.ReverseFind(u'\\') + 1));

  WCHAR small[4];
  // A buffer that is too small gets a cut but terminated name: three characters and the zero at
  // index 3. The result is then the buffer's size.
  EXPECT_EQ(GetModuleFileName(nullptr, small, 4), 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[3], 0);

  platform_test::SetModuleFileName(u"\\tmp\\elsewhere\\prog");
  EXPECT_EQ(GetProgramDirectory(), u"\\tmp\\elsewhere\\");
  // Null brings back the real name; without this the replacement would stay in force for the rest
  // of the process.
  platform_test::SetModuleFileName(nullptr);
  EXPECT_EQ(GetProgramDirectory(), path.Left(path.ReverseFind(u'\\') + 1));
}
