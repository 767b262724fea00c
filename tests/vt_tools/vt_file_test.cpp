/*
 * Exercises VT_CFile on real files in a temporary directory, above all what it does when another
 * handle keeps a file from being opened, renamed or removed. A FileHolder creates that conflict,
 * and vt_test::LastShareRetries() tells how often the latest operation was repeated, so each check
 * of it must follow its operation directly. Sharing violations are repeated up to 1000 times,
 * while the other errors tried here fail without a repeat.
 */
#include "vt_tools/vt_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/handles.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "tests/platform/files/file_holder.h"
#include "tests/support/temp_state_dir.h"

namespace {

CString PathIn(const TempStateDir& dir, const char* name) { return CString::FromUtf8(dir.path() + "/" + name); }

// True when another open with this access and full sharing is refused.
bool RefusesOthers(const CString& path, DWORD access) {
  // The probe shares reading and writing, so it does not clash with the access the open handle
  // already has; a refusal comes from that handle's sharing mode.
  HANDLE other = CreateFile(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only a sharing violation counts as a refusal; another error, such as a missing file, gives
  // false just like a successful open.
  if (other == INVALID_HANDLE_VALUE) return GetLastError() == static_cast<DWORD>(ERROR_SHARING_VIOLATION);
  CloseHandle(other);
  return false;
}

// Shortens the pauses between retries for one test.
class ShortRetries {
 public:
  // The delay is global to the process, so the old value is kept and put back even when an ASSERT
  // leaves the test early. At 100 ms a pause, 1000 retries would take about 100 seconds.
  ShortRetries() : previous_(vt_test::SetShareRetryDelay(0)) {}
  ~ShortRetries() { vt_test::SetShareRetryDelay(previous_); }

 private:
  DWORD previous_;
};

}  // namespace

TEST(VT_CFile, SharingModeFollowsTheAccessMode) {
  TempStateDir dir;
  CString path = PathIn(dir, "mode.bin");
  std::ofstream(dir.path() + "/mode.bin") << "x";
  {
    // The inner block closes the reader first; the exclusive opens below would otherwise run into
    // it.
    VT_CFile reader;
    ASSERT_TRUE(reader.Open(path, CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_FALSE(RefusesOthers(path, GENERIC_WRITE));  // opened deny-none after all
  }
  for (UINT access : {UINT{CFile::modeWrite}, UINT{CFile::modeReadWrite}}) {
    VT_CFile writer;
    ASSERT_TRUE(writer.Open(path, access | CFile::shareDenyNone));
    EXPECT_TRUE(RefusesOthers(path, GENERIC_READ));  // opened exclusively after all
  }
  // The constructor opens through the base class, with the caller's sharing mode.
  VT_CFile direct(path, CFile::modeRead | CFile::shareDenyWrite);
  EXPECT_TRUE(RefusesOthers(path, GENERIC_WRITE));
  EXPECT_FALSE(RefusesOthers(path, GENERIC_READ));
}

TEST(VT_CFile, OpenWaitsUntilAnotherProcessLetsGo) {
  TempStateDir dir;
  CString path = PathIn(dir, "busy.bin");
  // Sharing mode 0 shuts out every other open. Nothing here creates busy.bin beforehand, so the
  // test relies on the holder to do it.
  FileHolder holder(path, GENERIC_WRITE, 0, 350);  // closes on its own after 350 ms
  ASSERT_EQ(holder.status(), 0u);
  VT_CFile file;
  CFileException error;
  EXPECT_TRUE(file.Open(path, CFile::modeRead, &error));
  // 100 ms apart: about 3 or 4 retries, with room for a slow machine.
  EXPECT_GE(vt_test::LastShareRetries(), 2);
  EXPECT_LE(vt_test::LastShareRetries(), 40);
}

TEST(VT_CFile, OpenGivesUpAfterTheLastRetry) {
  TempStateDir dir;
  CString path = PathIn(dir, "held.bin");
  // Without a time limit the hold lasts until Release() below.
  FileHolder holder(path, GENERIC_READ, 0);
  ASSERT_EQ(holder.status(), 0u);
  ShortRetries quick;
  VT_CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(path, CFile::modeWrite, &error));
  EXPECT_EQ(vt_test::LastShareRetries(), 1000);
  EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
  EXPECT_EQ(error.m_lOsError, ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(file.Open(path, CFile::modeRead));  // without a record too
  holder.Release();
  // The same object can open after failed attempts, and the count starts again from 0.
  EXPECT_TRUE(file.Open(path, CFile::modeWrite, &error));
  EXPECT_EQ(vt_test::LastShareRetries(), 0);
}

TEST(VT_CFile, OtherFailuresEndAtOnce) {
  TempStateDir dir;
  VT_CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(PathIn(dir, "missing.bin"), CFile::modeRead, &error));
  EXPECT_EQ(vt_test::LastShareRetries(), 0);
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
}

TEST(VT_CFile, RenameAndRemoveThrowAtOnceForOtherErrors) {
  TempStateDir dir;
  std::ofstream(dir.path() + "/a.txt") << "a";
  struct Case {
    const char* what;
    bool rename;
    const char* from;
    // Null for removals, which do not read it.
    const char* to;
    int cause;
    LONG os;
  } cases[] = {
      {"rename onto a missing directory", true, "a.txt", "nodir/a.txt", CFileException::badPath, ERROR_PATH_NOT_FOUND},
      {"rename a missing file", true, "none.txt", "b.txt", CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {"remove a missing file", false, "none.txt", nullptr, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      if (c.rename) VT_CFile::Rename(PathIn(dir, c.from), PathIn(dir, c.to));
      else VT_CFile::Remove(PathIn(dir, c.from));
      // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
      ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_cause, c.cause);
      EXPECT_EQ(e->m_lOsError, c.os);
      EXPECT_TRUE(e->m_strFileName.IsEmpty());
      // MFC exceptions are thrown as pointers, so the handler that ends one must delete it.
      e->Delete();
    }
    EXPECT_EQ(vt_test::LastShareRetries(), 0);
  }
  // The failed cases must have left a.txt in place, or this rename would throw.
  VT_CFile::Rename(PathIn(dir, "a.txt"), PathIn(dir, "b.txt"));
  VT_CFile::Remove(PathIn(dir, "b.txt"));
  EXPECT_EQ(GetFileAttributes(PathIn(dir, "b.txt")), INVALID_FILE_ATTRIBUTES);
}

TEST(VT_CFile, RemoveWaitsOutAHolderAndGivesUpOnALastingOne) {
  TempStateDir dir;
  CString path = PathIn(dir, "r.txt");
  {
    // Sharing only reads leaves out FILE_SHARE_DELETE, which is what blocks removing and renaming.
    FileHolder holder(path, GENERIC_READ, FILE_SHARE_READ, 250);
    ASSERT_EQ(holder.status(), 0u);
    VT_CFile::Remove(path);
    EXPECT_GE(vt_test::LastShareRetries(), 1);
  }
  // Remove has deleted the file, so this holder has to create it again.
  FileHolder holder(path, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_EQ(holder.status(), 0u);
  // Set only after the timed part: without pauses, 1000 retries could be used up before the 250 ms
  // hold ends.
  ShortRetries quick;
  try {
    VT_CFile::Rename(path, PathIn(dir, "s.txt"));
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e->m_lOsError, ERROR_SHARING_VIOLATION);
    e->Delete();
  }
  EXPECT_EQ(vt_test::LastShareRetries(), 1000);
}
