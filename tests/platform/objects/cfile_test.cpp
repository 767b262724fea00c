/*
 * Runs CFile against real files in a temporary folder: reading, writing, seeking and resizing,
 * then the ways it reports failure. Open returns false and fills an optional CFileException, while
 * the constructor and Seek throw one by pointer, which the catcher releases with Delete. Each test
 * makes its own folder, so no file carries over from one to the next.
 */
#include "platform/objects/cfile.h"

#include <gtest/gtest.h>

#include "platform/base/winerror.h"
#include "tests/support/temp_state_dir.h"

namespace {

CString PathIn(const TempStateDir& dir, const char* name) { return CString::FromUtf8(dir.path() + "/" + name); }

}  // namespace

TEST(CFile, WriteSeekReadLengthAndSetLength) {
  TempStateDir dir;
  CString path = PathIn(dir, "a.bin");
  CFile f;
  ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeReadWrite));
  f.Write("hello world", 11);
  EXPECT_EQ(f.GetLength(), 11u);
  EXPECT_EQ(f.Seek(6, CFile::begin), 6u);
  char buf[16] = {};
  // Asks for 16 bytes but only 11 - 6 = 5 remain; a short count is the normal answer near the end,
  // not an error.
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
  // The buffer began zeroed, so the five bytes read are already terminated.
  EXPECT_STREQ(buf, "world");
  // Shortening leaves the position at 11, so the next read returns 0 until the file is rewound.
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_EQ(f.Read(buf, 4), 0u);  // position now past the end
  f.SeekToBegin();
  EXPECT_EQ(f.Read(buf, 16), 5u);
  EXPECT_EQ(f.GetFileName(), u"a.bin");
  f.Close();
  // Close resets the handle to the null value.
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
}

TEST(CFile, OpenFailureReportsCauseAndOsError) {
  TempStateDir dir;
  // The two names separate a missing file in an existing folder from a missing folder, which has
  // its own cause and system error.
  struct Case {
    const char* name;
    int cause;
    LONG os;
  } cases[] = {
      {"missing.bin", CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {"nodir/missing.bin", CFileException::badPath, ERROR_PATH_NOT_FOUND},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFile f;
    CFileException error;
    EXPECT_FALSE(f.Open(PathIn(dir, c.name), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, c.cause);
    EXPECT_EQ(error.m_lOsError, c.os);
    EXPECT_EQ(error.m_strFileName, PathIn(dir, c.name));
  }
}

TEST(CFile, ConstructorThrowsFileException) {
  TempStateDir dir;
  try {
    CFile f(PathIn(dir, "missing.bin"), CFile::modeRead);
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    WCHAR text[200];
    e->GetErrorMessage(text, 200);
    // Looks for a fragment only, so the rest of the message may vary.
    EXPECT_NE(CString(text).Find(u"was not found"), -1);
    e->Delete();
  }
}

TEST(CFile, NegativeSeekThrowsBadSeek) {
  TempStateDir dir;
  CFile f;
  ASSERT_TRUE(f.Open(PathIn(dir, "s.bin"), CFile::modeCreate | CFile::modeReadWrite));
  try {
    f.Seek(-1, CFile::begin);
    FAIL();
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
}
