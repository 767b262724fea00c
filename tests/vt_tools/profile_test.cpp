#include "vt_tools/profile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/codepage.h"
#include "tests/vt_tools/profile_fixture.h"

namespace {

class ProfileTest : public ProgramDirTest {
 protected:
  // The value read, or the default "-" when none.
  CString Get(const char16_t* section, const char16_t* key, const char* file = "p.ini", DWORD size = 64,
              DWORD* result = nullptr) {
    WCHAR buffer[64];
    DWORD r = ProfileGetString(section, key, u"-", buffer, size, Device(file));
    if (result != nullptr) *result = r;
    return CString(buffer);
  }
  // Replaces the file's text behind the cache's back: same size, same time.
  void SwapUnseen(const std::string& name, const char* text) {
    struct stat before = Status(name);
    std::ofstream(Host(name), std::ios::binary | std::ios::trunc) << text;
    struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, Host(name).c_str(), times, 0), 0);
  }
  int Files() const {
    int count = 0;
    DIR* d = opendir(dir_.path().c_str());
    while (dirent* e = readdir(d)) count += e->d_name[0] != '.';
    closedir(d);
    return count;
  }
};

}  // namespace

TEST_F(ProfileTest, ReadRules) {
  Store("p.ini", "[netz]\r\nA=value \r\nB= lead\r\nBLANK=   \r\nEMPTY=\r\nLONG=" + std::string(70, 'x') +
                     "\r\nC4=\xC4\r\nBR=x[y\r\nAFTER=1\r\n");
  struct Case {
    const char16_t* key;
    const char16_t* value;
    DWORD result;
  } cases[] = {
      {u"a", u"value", 6},   // trailing blank trimmed, length before trimming
      {u"B", u" lead", 5},   // leading blank kept
      {u"BLANK", u"", 3},    // only blanks: empty text, non-zero result
      {u"EMPTY", u"-", 1},   // empty value: the default
      {u"LONG", u"-", 1},    // too long for the buffer: the default
      {u"BR", u"x", 1},      // "[" ends the section
      {u"AFTER", u"-", 1},   // ... for every key after it
      {u"NONE", u"-", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.key).ToUtf8());
    DWORD result = 0;
    EXPECT_EQ(Get(u"NETZ", c.key, "p.ini", 64, &result), c.value);
    EXPECT_EQ(result, c.result);
  }
  EXPECT_EQ(Get(u"NETZ", u"C4").GetAt(0), 0xFFC4);  // sign-extended, not 0x00C4
  EXPECT_EQ(ProfileGetInt(u"NETZ", u"BLANK", 77, Device("p.ini")), 0);
  EXPECT_EQ(ProfileGetInt(u"NETZ", u"EMPTY", 77, Device("p.ini")), 77);
  EXPECT_EQ(Get(u"OTHER", u"A"), u"-");

  WCHAR small[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(ProfileGetString(u"NETZ", u"NONE", u"long default", small, 4, Device("p.ini")), 0u);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(ProfileGetString(u"NETZ", u"NONE", u"x", nullptr, 4, Device("p.ini")), 0u);
}

TEST_F(ProfileTest, MissingOrEmptyFileKeepsTheDefault) {
  Store("empty.ini", "");
  for (const char* name : {"missing.ini", "empty.ini"}) {
    SCOPED_TRACE(name);
    DWORD result = 9;
    EXPECT_EQ(Get(u"S", u"A", name, 64, &result), u"-");
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(ProfileSetString(u"S", u"A", u"1", Device(name)));
  }
  EXPECT_FALSE(Exists("missing.ini"));
  EXPECT_EQ(Stored("empty.ini"), "");
}

TEST_F(ProfileTest, NamesWithoutBackslashAreInTheProgramDirectory) {
  ASSERT_EQ(mkdir(Host("sub").c_str(), 0700), 0);
  Store("Rel.INI", "[S]\r\nA=top\r\n");
  Store("sub/x.ini", "[S]\r\nA=below\r\n");
  WCHAR buffer[16];
  ProfileGetString(u"S", u"A", u"-", buffer, 16, u"rel.ini");  // letter case of the file ignored too
  EXPECT_EQ(CString(buffer), u"top");
  ProfileGetString(u"S", u"A", u"-", buffer, 16, u"sub/x.ini");
  EXPECT_EQ(CString(buffer), u"below");
  // A host-style absolute name has no backslash either: it lies below the program directory.
  CString hostStyle = CString::FromUtf8(Host("sub/x.ini"));
  ProfileGetString(u"S", u"A", u"-", buffer, 16, hostStyle);
  EXPECT_EQ(CString(buffer), u"-");
  EXPECT_TRUE(ProfileSetString(u"S", u"B", u"2", u"sub/x.ini"));
  EXPECT_EQ(Stored("sub/x.ini"), "[S]\r\nA=below\r\nB=2\r\n");
}

TEST_F(ProfileTest, WritesEntriesAndSections) {
  Store("p.ini", "[netz]\r\nNET_TIMEOUT_MSEC=1000\r\n");
  EXPECT_TRUE(ProfileSetString(u"NETZ", u"NET_TIMEOUT_MSEC", u"2000", Device("p.ini")));
  EXPECT_EQ(Stored("p.ini"), "[netz]\r\nNET_TIMEOUT_MSEC=1000\r\n\r\n[NETZ]\r\nNET_TIMEOUT_MSEC=2000\r\n");
  EXPECT_EQ(Get(u"NETZ", u"NET_TIMEOUT_MSEC"), u"1000");  // the first, lower-case header still wins
  EXPECT_TRUE(ProfileSetString(u"netz", u"NET_TIMEOUT_MSEC", u"3000", Device("p.ini")));
  EXPECT_TRUE(ProfileSetInt(u"netz", u"X", -12, Device("p.ini")));
  EXPECT_EQ(Stored("p.ini"), "[netz]\r\nNET_TIMEOUT_MSEC=3000\r\n\r\nX=-12\r\n[NETZ]\r\nNET_TIMEOUT_MSEC=2000\r\n");
  EXPECT_EQ(ProfileGetInt(u"NETZ", u"x", 0, Device("p.ini")), -12);
}

TEST_F(ProfileTest, SameValueWritesNothing) {
  Store("p.ini", "[S]\r\nA=1\r\nHI=\xE9\r\n");
  struct stat before = Status("p.ini");
  EXPECT_TRUE(ProfileSetString(u"S", u"A", u"1", Device("p.ini")));
  EXPECT_TRUE(ProfileSetInt(u"S", u"A", 1, Device("p.ini")));
  EXPECT_TRUE(ProfileSetInt(u"S", u"MISSING", 2147483647, Device("p.ini")));
  EXPECT_TRUE(ProfileSetString(u"S", u"MISSING", u"$NO_VALUE$", Device("p.ini")));
  struct stat after = Status("p.ini");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(Stored("p.ini"), "[S]\r\nA=1\r\nHI=\xE9\r\n");
  // The stored byte 0xE9 reads back as 0xFFE9, never as the written 0x00E9: always rewritten.
  EXPECT_TRUE(ProfileSetString(u"S", u"HI", u"\u00e9", Device("p.ini")));
  EXPECT_NE(Status("p.ini").st_ino, before.st_ino);
  EXPECT_EQ(Stored("p.ini"), "[S]\r\nA=1\r\nHI=\xE9\r\n");
  // A character above 0xFF keeps only its low byte.
  EXPECT_TRUE(ProfileSetString(u"S", u"W", u"\u0141", Device("p.ini")));
  EXPECT_EQ(Get(u"S", u"W").GetAt(0), 0x41);
}

TEST_F(ProfileTest, EntriesThatWouldInjectLinesAreRefused) {
  const std::string original = "[S]\r\nA=1\r\n[T]\r\nB=2\r\n";
  Store("p.ini", original);
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {u"S", u"A", u"1\r\n[ADMIN]\r\nX=1"}, {u"S", u"A", u"x\ny"},     {u"S", u"A", u"[T]"},
      {u"S", u"B=2", u"v"},                 {u"S]\r\n[T", u"B", u"v"}, {u"S", u"\r\nC", u"v"},
      {u"X]", u"A", u"v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.value).ToUtf8());
    EXPECT_FALSE(ProfileSetString(c.section, c.key, c.value, Device("p.ini")));
  }
  EXPECT_FALSE(ProfileSetInt(u"S", u"A=B", 5, Device("p.ini")));
  EXPECT_FALSE(ProfileSetString(u"S", u"A", nullptr, Device("p.ini")));
  EXPECT_EQ(Stored("p.ini"), original);
}

TEST_F(ProfileTest, CacheNoticesChangesOfAnotherProcessWithinOneSecond) {
  Store("p.ini", "[S]\r\nA=1\r\n");
  EXPECT_EQ(Get(u"S", u"A"), u"1");
  struct stat before = Status("p.ini");
  // Another process rewrites the file with text of the same length and leaves a
  // modification time in the same second, a few microseconds later.
  pid_t child = fork();
  if (child == 0) {
    int fd = open(Host("p.ini").c_str(), O_WRONLY | O_TRUNC);
    bool ok = fd >= 0 && write(fd, "[S]\r\nA=2\r\n", 10) == 10;
    struct timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec, before.st_mtim.tv_nsec + 5000}};
    ok = ok && futimens(fd, times) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Get(u"S", u"A"), u"2");
  // The same modification time, but another size.
  struct stat now = Status("p.ini");
  std::ofstream(Host("p.ini"), std::ios::binary | std::ios::trunc) << "[S]\r\nA=33\r\n";
  struct timespec times[2] = {{0, UTIME_OMIT}, now.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("p.ini").c_str(), times, 0), 0);
  EXPECT_EQ(Get(u"S", u"A"), u"33");
}

TEST_F(ProfileTest, CachedTextServesRepeatedReads) {
  Store("p.ini", "[S]\r\nA=1\r\n");
  EXPECT_EQ(Get(u"S", u"A"), u"1");
  SwapUnseen("p.ini", "[S]\r\nA=9\r\n");
  EXPECT_EQ(Get(u"S", u"A"), u"1");  // from the cache, no file read
  // A write starts from the cached text, and drops the entry afterwards.
  EXPECT_TRUE(ProfileSetString(u"S", u"B", u"2", Device("p.ini")));
  EXPECT_EQ(Stored("p.ini"), "[S]\r\nA=1\r\nB=2\r\n");
  SwapUnseen("p.ini", "[S]\r\nA=7\r\nB=2\r\n");
  EXPECT_EQ(Get(u"S", u"A"), u"7");
}

TEST_F(ProfileTest, EverySpellingOfAPathSharesOneCachedText) {
  Store("p.ini", "[S]\r\nA=1\r\n");
  Store("q.ini", "[S]\r\nA=5\r\n");
  CString lower = Device("p.ini");
  CString upper = lower;
  upper.MakeUpper();  // found on the host only by the look-up that ignores letter case
  EXPECT_EQ(Get(u"S", u"A"), u"1");
  SwapUnseen("p.ini", "[S]\r\nA=9\r\n");
  WCHAR buffer[8];
  ProfileGetString(u"S", u"A", u"-", buffer, 8, upper);
  EXPECT_EQ(CString(buffer), u"1");  // the text cached under the other spelling
  // Reads of another file in between, then a change of the first.
  EXPECT_EQ(Get(u"S", u"A", "q.ini"), u"5");
  Store("p.ini", "[S]\r\nA=2\r\n");
  EXPECT_EQ(Get(u"S", u"A"), u"2");
  SwapUnseen("q.ini", "[S]\r\nA=6\r\n");
  EXPECT_EQ(Get(u"S", u"A", "q.ini"), u"5");
  // A write under one spelling drops the text cached under the other.
  EXPECT_TRUE(ProfileSetString(u"S", u"B", u"3", upper));
  SwapUnseen("p.ini", "[S]\r\nA=4\r\nB=3\r\n");
  EXPECT_EQ(Get(u"S", u"A"), u"4");
}

TEST_F(ProfileTest, WriteReplacesTheFileWholeAndKeepsItsPermissions) {
  Store("p.ini", "[S]\r\nA=1\r\n");
  ASSERT_EQ(chmod(Host("p.ini").c_str(), 0640), 0);
  EXPECT_TRUE(ProfileSetString(u"S", u"A", u"2", Device("p.ini")));
  EXPECT_EQ(Status("p.ini").st_mode & 07777, 0640u);
  EXPECT_EQ(Stored("p.ini"), "[S]\r\nA=2\r\n");
  EXPECT_EQ(Files(), 1);  // no temporary file left behind

  // A read-only file stays as it is.
  ASSERT_EQ(chmod(Host("p.ini").c_str(), 0440), 0);
  EXPECT_FALSE(ProfileSetString(u"S", u"A", u"3", Device("p.ini")));
  EXPECT_EQ(Stored("p.ini"), "[S]\r\nA=2\r\n");
  ASSERT_EQ(chmod(Host("p.ini").c_str(), 0640), 0);
}

TEST_F(ProfileTest, WritableFileInADirectoryThatCannotBeWrittenIsRewrittenInPlace) {
  Store("p.ini", "[S]\r\nA=2\r\n");
  ASSERT_EQ(chmod(Host("p.ini").c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  bool written = false;
  if (geteuid() != 0) {
    written = ProfileSetString(u"S", u"A", u"4", Device("p.ini"));
  } else {
    // Root may write any directory: the write runs as a user who owns only the file.
    ASSERT_EQ(chown(Host("p.ini").c_str(), 65534, 65534), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      _exit(ProfileSetString(u"S", u"A", u"4", Device("p.ini")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2);
    written = WEXITSTATUS(status) == 0;
  }
  ASSERT_EQ(chmod(dir_.path().c_str(), 0700), 0);
  EXPECT_TRUE(written);
  EXPECT_EQ(Stored("p.ini"), "[S]\r\nA=4\r\n");
  EXPECT_EQ(Status("p.ini").st_mode & 07777, 0644u);
  EXPECT_EQ(Files(), 1);
}

TEST_F(ProfileTest, WriteThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  ASSERT_EQ(mkdir(Host("real").c_str(), 0700), 0);
  Store("real/p.ini", "[S]\r\nA=1\r\n");
  ASSERT_EQ(symlink(Host("real/p.ini").c_str(), Host("link.ini").c_str()), 0);
  EXPECT_TRUE(ProfileSetString(u"S", u"A", u"2", Device("link.ini")));
  struct stat st = {};
  ASSERT_EQ(lstat(Host("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Stored("real/p.ini"), "[S]\r\nA=2\r\n");
  EXPECT_EQ(Files(), 2);  // the link and the directory; no temporary file in either
  DIR* d = opendir(Host("real").c_str());
  int inReal = 0;
  while (dirent* e = readdir(d)) inReal += e->d_name[0] != '.';
  closedir(d);
  EXPECT_EQ(inReal, 1);
}
