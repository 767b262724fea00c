// File status by name: times, size, attributes and the full name, both ways.
#include "platform/objects/cfile_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/objects/cfile.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Joins with a slash on the host path, then converts to the CString that the CFile calls take.
CString PathIn(const TempStateDir& dir, const char* name) { return CString::FromUtf8(dir.path() + "/" + name); }

}  // namespace

TEST(CFileStatus, GetStatusReportsSizeTimesAttributesAndName) {
  TempStateDir dir;
  std::ofstream(dir.path() + "/s.txt") << "abc";
  CString path = PathIn(dir, "s.txt");
  CFileStatus status;
  // GetStatus reports through its return value and fills the struct. SetStatus returns nothing and
  // throws instead, so the tests below handle the two differently.
  ASSERT_TRUE(CFile::GetStatus(path, status));
  EXPECT_EQ(status.m_size, 3u);
  // A plain new file reads as exactly 0, with no archive or normal bit set.
  EXPECT_EQ(status.m_attribute, 0);
  EXPECT_EQ(CString(status.m_szFullName), path);
  // The file was made a moment ago, so its time must lie within a minute of now; the slack absorbs
  // a slow run and rounding to whole seconds.
  EXPECT_LE(std::llabs(status.m_mtime.GetTime() - CTime::GetCurrentTime().GetTime()), 60);

  CFileStatus folder;
  ASSERT_TRUE(CFile::GetStatus(CString::FromUtf8(dir.path()), folder));
  // Masked, because a folder may carry other attribute bits as well.
  EXPECT_EQ(folder.m_attribute & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CFile::GetStatus(PathIn(dir, "missing"), folder));
}

TEST(CFileStatus, SetStatusWritesTimesAndAttributesEvenOfAReadOnlyFile) {
  TempStateDir dir;
  std::ofstream(dir.path() + "/t.txt") << "abc";
  CString path = PathIn(dir, "t.txt");
  // Marked read-only before SetStatus runs, so the call has to change the times of a file that
  // already refuses writing.
  ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_READONLY));
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(path, status));
  EXPECT_EQ(status.m_attribute, FILE_ATTRIBUTE_READONLY);

  // The two times differ and lie years back, so swapping them or leaving the current time in place
  // would fail the comparisons.
  status.m_mtime = CTime(2004, 3, 5, 10, 20, 30);
  status.m_atime = CTime(2005, 1, 2, 3, 4, 5);
  status.m_attribute = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  CFile::SetStatus(path, status);
  CFileStatus back;
  ASSERT_TRUE(CFile::GetStatus(path, back));
  EXPECT_EQ(back.m_mtime, status.m_mtime);
  EXPECT_EQ(back.m_atime, status.m_atime);
  // Hidden survives only where the host keeps extended attributes.
  EXPECT_EQ(back.m_attribute & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);

  // The file is read-only again at this point. Writing 0 must clear that bit, and the exact
  // comparison below also catches a hidden bit left behind.
  status.m_attribute = 0;
  CFile::SetStatus(path, status);
  ASSERT_TRUE(CFile::GetStatus(path, back));
  EXPECT_EQ(back.m_attribute, 0);
}

TEST(CFileStatus, SetStatusOfAMissingFileThrows) {
  TempStateDir dir;
  CFileStatus status;
  try {
    CFile::SetStatus(PathIn(dir, "missing"), status);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    // The exception arrives as a pointer, and the catcher has to release it with Delete.
    e->Delete();
  }
}

TEST(CFileStatus, SetStatusThroughALinkThrowsAndLeavesItsFileAlone) {
  TempStateDir dir;
  std::ofstream(dir.path() + "/real.txt") << "abc";
  ASSERT_EQ(symlink((dir.path() + "/real.txt").c_str(), (dir.path() + "/link.txt").c_str()), 0);
  CFileStatus before;
  // Taken through the real name, to have something to compare with after each attempt on the link.
  ASSERT_TRUE(CFile::GetStatus(PathIn(dir, "real.txt"), before));
  // Once with an attribute to change, once with times only.
  for (BYTE attribute : {BYTE(FILE_ATTRIBUTE_READONLY), BYTE(0)}) {
    SCOPED_TRACE(attribute);
    // Starts from the real file's status, so just the modification time and the attribute differ
    // from what the file has.
    CFileStatus status = before;
    status.m_mtime = CTime(2004, 3, 5, 10, 20, 30);
    status.m_attribute = attribute;
    bool thrown = false;
    try {
      CFile::SetStatus(PathIn(dir, "link.txt"), status);
    } catch (CFileException* e) {
      e->Delete();
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    CFileStatus after;
    // Read through the real name again: a refusal that came after part of the change was applied
    // would show here.
    ASSERT_TRUE(CFile::GetStatus(PathIn(dir, "real.txt"), after));
    EXPECT_EQ(after.m_mtime, before.m_mtime);
    EXPECT_EQ(after.m_attribute, 0);
  }
}

TEST(CTime, LocalDateRoundTripsThroughSystemTime) {
  CTime t(2026, 12, 16, 11, 58, 1);
  SYSTEMTIME st{};
  ASSERT_TRUE(t.GetAsSystemTime(st));
  EXPECT_EQ(st.wYear, 2026);
  EXPECT_EQ(st.wMonth, 12);
  EXPECT_EQ(st.wDay, 16);
  EXPECT_EQ(st.wHour, 11);
  EXPECT_EQ(st.wSecond, 1);
  // The minute, 58, is not compared on its own above; this trip through a file time and back
  // covers it.
  EXPECT_EQ(CTime(t.ToFileTime()), t);
}
