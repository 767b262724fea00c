// Symbolic links: a directory search reports them as links, and attribute,
// mode and exclusive-create operations never act on the file they lead to.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/cstring.h"
#include "platform/base/handles.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/files/host_permissions.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Host gives the real path, for setting up and checking with POSIX calls; Path gives the same
// place as a CString for the calls under test. Checks made through Host therefore don't depend on
// the code being tested.
class LinkTest : public ::testing::Test {
 protected:
  CString Path(const char* name) const { return CString::FromUtf8(Host(name)); }
  std::string Host(const char* name) const { return dir_.path() + "/" + name; }
  // stat follows links, so a link's name yields the mode of the file it leads to. The mask drops
  // the file type and keeps the permission bits, which lets callers compare with plain octal
  // values.
  mode_t Mode(const char* name) const {
    struct stat st {};
    EXPECT_EQ(stat(Host(name).c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  // The target is stored as written and resolved against the link's own directory, so a bare name
  // means a neighbour in dir_. It need not exist.
  void Link(const char* target, const char* name) const { ASSERT_EQ(symlink(target, Host(name).c_str()), 0); }

  TempStateDir dir_;
};

}  // namespace

TEST_F(LinkTest, DirectorySearchReportsLinksAsLinks) {
  ASSERT_EQ(mkdir(Host("dir").c_str(), 0700), 0);
  std::ofstream(Host("file")) << "abc";
  Link("dir", "to_dir");
  Link("file", "to_file");
  Link("missing", "dangling");
  // The rows stand in the order the search must deliver, since the loop steps through both
  // together. The first is "dangling", so no "." or ".." may come before it. A link adds the
  // reparse flag to its target's kind, and one without a target counts as a normal file.
  const struct {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL},
      {"dir", FILE_ATTRIBUTE_DIRECTORY},
      {"file", FILE_ATTRIBUTE_NORMAL},
      {"to_dir", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
      {"to_file", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL},
  };
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(Path("*"), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CString(data.cFileName), CString::FromUtf8(c.name));
    EXPECT_EQ(data.dwFileAttributes, c.attributes);
    FindNextFile(find, &data);
  }
  FindClose(find);
}

TEST_F(LinkTest, AttributesAndExecutePermissionNeverChangeThroughALink) {
  std::ofstream(Host("elsewhere")) << "x";
  // Read-only at the start, so a call that wrongly followed the link would show up as an added
  // write or execute bit.
  ASSERT_EQ(chmod(Host("elsewhere").c_str(), 0444), 0);
  Link("elsewhere", "link");
  EXPECT_FALSE(SetFileAttributes(Path("link"), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetFileOwnerExecutable(Path("link"), TRUE, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Mode("elsewhere"), 0444u);
  // The file itself takes both.
  EXPECT_TRUE(SetFileAttributes(Path("elsewhere"), FILE_ATTRIBUTE_NORMAL));
  // Clearing read-only gives back the owner's write bit alone: 0444 becomes 0644, not 0666.
  EXPECT_EQ(Mode("elsewhere"), 0644u);
}

TEST_F(LinkTest, OwnerExecutePermissionIsGivenAndTakenBackAlone) {
  std::ofstream(Host("tool.exe")) << "x";
  ASSERT_EQ(chmod(Host("tool.exe").c_str(), 0640), 0);
  // Starts as the opposite of the expected answer, so the check below fails if the call doesn't
  // fill it in.
  BOOL was = TRUE;
  ASSERT_TRUE(SetFileOwnerExecutable(Path("tool.exe"), TRUE, &was));
  EXPECT_FALSE(was);
  // Just the owner's bit 0100 is added: 0640 becomes 0740, although the group may read the file.
  EXPECT_EQ(Mode("tool.exe"), 0740u);
  ASSERT_TRUE(SetFileOwnerExecutable(Path("tool.exe"), FALSE, &was));
  EXPECT_TRUE(was);
  EXPECT_EQ(Mode("tool.exe"), 0640u);
  ASSERT_EQ(mkdir(Host("dir.exe").c_str(), 0700), 0);
  EXPECT_FALSE(SetFileOwnerExecutable(Path("dir.exe"), TRUE, nullptr));
  EXPECT_FALSE(SetFileOwnerExecutable(Path("none.exe"), TRUE, nullptr));
}

TEST_F(LinkTest, CreateNewNeverOpensThroughALinkAtItsName) {
  std::ofstream(Host("victim")) << "keep";
  Link("victim", "planted");
  Link("absent", "dangling");
  // One link leads to a file and one to nothing. Both names are taken, so CREATE_NEW must fail for
  // both, and with the same error.
  for (const char* name : {"planted", "dangling"}) {
    SCOPED_TRACE(name);
    HANDLE file = CreateFile(Path(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  }
  // Creating through the dangling link would have made this file.
  EXPECT_EQ(access(Host("absent").c_str(), F_OK), -1);
  std::ifstream in(Host("victim"));
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
  // Asked to open the entry itself, an open refuses a link.
  HANDLE file = CreateFile(Path("planted"), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
