// Attributes, times and directory search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/handles.h"
#include "platform/base/systime.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Runs the Windows-style file calls on real files and compares attributes, times, sizes and search
// results. The tests that touch the disk make their own temporary directory, put files in it by
// standard C++ means, and reach them through PathIn. Find gathers a whole search into a list, so a
// table of patterns can be compared with the names expected. The wildcard matcher is also tested
// alone, without files.
CString PathIn(const TempStateDir& dir, const char* name) { return CString::FromUtf8(dir.path() + "/" + name); }

std::vector<CString> Find(const CString& pattern) {
  std::vector<CString> names;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(pattern, &data);
  // A search that cannot start gives an empty list, whatever the reason; the tests that care about
  // the error call FindFirstFile themselves.
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFile has already filled in the first entry, so it is stored before the next is asked
  // for.
  do names.emplace_back(data.cFileName);
  while (FindNextFile(find, &data));
  // The loop stops on any failure, so this makes sure it was the end of the list. It comes before
  // FindClose, which might change the error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  FindClose(find);
  return names;
}

}  // namespace

TEST(FileAttributes, ReadOnlyIsTheWritePermission) {
  TempStateDir dir;
  std::ofstream(dir.path() + "/f.txt") << "x";
  CString path = PathIn(dir, "f.txt");
  EXPECT_EQ(GetFileAttributes(path) & FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_READONLY));
  struct stat st;
  ASSERT_EQ(stat((dir.path() + "/f.txt").c_str(), &st), 0);
  // Looks at the host's own permission bits: 0222 is write for owner, group and others, and all
  // three must be gone.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_NE(GetFileAttributes(path) & FILE_ATTRIBUTE_READONLY, 0u);
  // A POSIX host decides on removal by the directory's permissions, so this refusal has to come
  // from the platform's own check.
  EXPECT_FALSE(DeleteFile(path));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes(path), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFile(path));
  EXPECT_EQ(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The empty name leaves the directory's path with a slash at its end, which must still be found.
  EXPECT_EQ(GetFileAttributes(PathIn(dir, "")) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileAttributes, HiddenSystemArchiveKeptWhereTheHostAllows) {
  TempStateDir dir;
  std::ofstream(dir.path() + "/h.txt") << "x";
  CString path = PathIn(dir, "h.txt");
  ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  DWORD attributes = GetFileAttributes(path);
  // Without extended attributes on this file system the bits read as 0.
  EXPECT_TRUE(attributes == (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE) || attributes == FILE_ATTRIBUTE_NORMAL)
      << attributes;
}

TEST(FileAttributes, FullPrecisionTimesAndSize) {
  TempStateDir dir;
  std::ofstream(dir.path() + "/t.txt") << "12345";
  CString path = PathIn(dir, "t.txt");
  HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The nanoseconds are a multiple of 100, the unit of FILETIME, so nothing is lost to rounding.
  FILETIME when = FileTimeFromUnix(1700000000, 123456700);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &when));
  CloseHandle(file);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesEx(path, GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &when), 0);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
}

TEST(FindFiles, PatternsMatchIgnoringCase) {
  TempStateDir dir;
  for (const char* name : {"alpha.TXT", "beta.txt", "Gamma.ini", "noext"}) std::ofstream(dir.path() + "/" + name) << "x";
  std::filesystem::create_directory(dir.path() + "/sub");
  struct Case {
    const char* pattern;
    std::vector<CString> names;
  } cases[] = {
      {"*.txt", {u"alpha.TXT", u"beta.txt"}},
      {"*.*", {u"Gamma.ini", u"alpha.TXT", u"beta.txt", u"noext", u"sub"}},
      {"?ETA.*", {u"beta.txt"}},
      {"g*", {u"Gamma.ini"}},
      {"noext", {u"noext"}},
      {"*.doc", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The order counts too: capitals sort before small letters, so "Gamma.ini" comes ahead of
    // "alpha.TXT". "*.*" also takes names without a dot, such as "noext" and "sub".
    EXPECT_EQ(Find(PathIn(dir, c.pattern)), c.names);
  }
  WIN32_FIND_DATA data;
  EXPECT_EQ(FindFirstFile(PathIn(dir, "*.doc"), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A missing directory gives a different error from a pattern without matches, and the backslash
  // works as a separator.
  EXPECT_EQ(FindFirstFile(PathIn(dir, "nodir\\*"), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  HANDLE find = FindFirstFile(PathIn(dir, "SUB"), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(find);
}

TEST(FindFiles, MatchFilePattern) {
  // "*" takes "xx" and "?" takes "z". In the next case "?" has to take the "C", and nothing is
  // left for the final "c".
  EXPECT_TRUE(MatchFilePattern(u"a*b?c", u"AxxBzC"));
  EXPECT_FALSE(MatchFilePattern(u"a*b?c", u"AxxBC"));
  // "*" may stand for nothing at all, while "?" needs exactly one character.
  EXPECT_TRUE(MatchFilePattern(u"*", u""));
  EXPECT_FALSE(MatchFilePattern(u"?", u""));
}
