// Sharing modes between processes and within one, and the path operations
// that a held file refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/base/cstring.h"
#include "platform/base/handles.h"
#include "platform/base/systime.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "tests/platform/files/file_holder.h"
#include "tests/support/temp_state_dir.h"

namespace {

// The same file as seen by the calls under test; the two helpers below take the host path instead.
CString PathIn(const TempStateDir& dir, const char* name) { return CString::FromUtf8(dir.path() + "/" + name); }

void WriteHostFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reads through the C++ library rather than CreateFile, so the content can be checked while a
// handle with restricted sharing is still open.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kShareNone = 0;
constexpr DWORD kShareRead = FILE_SHARE_READ;
constexpr DWORD kShareWrite = FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The held pair belongs to the open that comes first, the other pair to the open tried beside it.
// granted is the outcome expected of the second.
struct ShareCase {
  const char* what;
  DWORD heldAccess, heldShare;
  DWORD access, share;
  bool granted;
};

// Two opens go together if each one's access is within what the other shares, so both directions
// count. In the fourth row the holder writes and shares everything, which would let the reader in,
// but the reader itself shares just reading while a writer is present, so it is refused. The row
// after it is the same pair opened in the other order.
const ShareCase kShareCases[] = {
    {"reader sharing all beside an exclusive writer", kWrite, kShareNone, kRead, kShareAll, false},
    {"exclusive writer beside a reader sharing all", kRead, kShareAll, kWrite, kShareNone, false},
    {"two readers sharing read", kRead, kShareRead, kRead, kShareRead, true},
    {"reader denying write beside a writer", kWrite, kShareAll, kRead, kShareRead, false},
    {"writer beside a reader denying write", kRead, kShareRead, kWrite, kShareAll, false},
    {"writer beside a reader sharing write", kRead, kShareWrite | kShareRead, kWrite, kShareAll, true},
    {"reader beside a writer denying read", kWrite, kShareWrite, kRead, kShareAll, false},
    {"two writers sharing write", kWrite, kShareWrite, kWrite, kShareWrite, true},
    {"read-write beside read-write sharing all", kRead | kWrite, kShareAll, kRead | kWrite, kShareAll, true},
};

}  // namespace

TEST(Sharing, RuleHoldsAgainstAnotherProcess) {
  TempStateDir dir;
  CString path = PathIn(dir, "shared.bin");
  for (const ShareCase& c : kShareCases) {
    SCOPED_TRACE(c.what);
    // A fresh holder for each row, gone at the end of the loop body, so no row inherits the hold
    // of the one before. The test makes no file itself: the open below is OPEN_EXISTING and relies
    // on the holder having created it.
    FileHolder holder(path, c.heldAccess, c.heldShare);
    ASSERT_EQ(holder.status(), 0u);
    HANDLE file = CreateFile(path, c.access, c.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (c.granted) {
      EXPECT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    } else {
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // A handle left open would disturb the next row: the reader granted in the third row shares
    // only reading, and the fourth row's holder wants to write.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
}

TEST(Sharing, OtherProcessIsRefusedWhileThisOneHolds) {
  TempStateDir dir;
  CString path = PathIn(dir, "mine.bin");
  HANDLE mine = CreateFile(path, kWrite, kShareNone, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(mine, INVALID_HANDLE_VALUE);
  {
    // The block ends this holder before the handle is closed, so the second attempt below is a new
    // open from the start.
    FileHolder other(path, kRead, kShareAll);
    EXPECT_EQ(other.status(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  CloseHandle(mine);
  // The same request now succeeds, which shows that the open handle caused the refusal and that
  // CloseHandle ended it.
  FileHolder other(path, kRead, kShareAll);
  EXPECT_EQ(other.status(), 0u);
}

TEST(Sharing, LocksEndWithTheHolder) {
  TempStateDir dir;
  CString path = PathIn(dir, "gone.bin");
  {
    // The holder goes out of scope without a call to Release, so its destruction alone has to end
    // the hold.
    FileHolder holder(path, kWrite, kShareNone);
    ASSERT_EQ(holder.status(), 0u);
  }
  // Asks for both kinds of access and shares nothing, so a remaining hold of either kind would
  // refuse it.
  HANDLE file = CreateFile(path, kRead | kWrite, kShareNone, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST(Sharing, RefusedCreateAlwaysLeavesTheContent) {
  TempStateDir dir;
  CString path = PathIn(dir, "keep.txt");
  WriteHostFile(dir.path() + "/keep.txt", "content");
  HANDLE held = CreateFile(path, kRead, kShareRead, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS empties an existing file, so the sharing check has to come before the
  // truncation. The held handle shares reading only, which rules out this writer.
  HANDLE second = CreateFile(path, kWrite, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadHostFile(dir.path() + "/keep.txt"), "content");
  CloseHandle(held);
}

TEST(Sharing, WriteOnlyOpensAreSeenToo) {
  TempStateDir dir;
  CString path = PathIn(dir, "wo.bin");
  // This handle can't read, yet its sharing mode must count like that of a handle that can. The
  // reader below shares everything, so the refusal can come only from the writer's side.
  HANDLE writer = CreateFile(path, kWrite, kShareNone, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  HANDLE reader = CreateFile(path, kRead, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(writer);
}

TEST(PathOperations, HeldFileCannotBeMovedOrDeleted) {
  TempStateDir dir;
  CString path = PathIn(dir, "held.txt");
  CString moved = PathIn(dir, "moved.txt");
  // kShareAll covers reading and writing but not FILE_SHARE_DELETE, so even this most generous
  // holder blocks deleting and renaming.
  FileHolder holder(path, kRead, kShareAll);
  ASSERT_EQ(holder.status(), 0u);
  EXPECT_FALSE(DeleteFile(path));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFile(path, moved));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Once the hold is gone the same move succeeds, and the delete then has to use the new name.
  holder.Release();
  EXPECT_TRUE(MoveFile(path, moved));
  EXPECT_TRUE(DeleteFile(moved));
}

// The steps build on each other: a.txt and b.txt last until the replacing move, and directory x is
// first missing, then created, then filled. Moving a step changes the error that later ones see.
TEST(PathOperations, ErrorCodes) {
  TempStateDir dir;
  WriteHostFile(dir.path() + "/a.txt", "a");
  WriteHostFile(dir.path() + "/b.txt", "b");
  EXPECT_FALSE(DeleteFile(PathIn(dir, "none.txt")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Here the parent directory is missing too, and that is a different error from a missing file in
  // an existing directory.
  EXPECT_FALSE(DeleteFile(PathIn(dir, "nodir/none.txt")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(MoveFile(PathIn(dir, "none.txt"), PathIn(dir, "x.txt")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFile(PathIn(dir, "a.txt"), PathIn(dir, "nodir/x.txt")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(MoveFile(PathIn(dir, "a.txt"), PathIn(dir, "b.txt")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The refused move must leave the target's content alone; with the replace flag below, b.txt
  // takes over the content "a".
  EXPECT_EQ(ReadHostFile(dir.path() + "/b.txt"), "b");
  EXPECT_TRUE(MoveFileEx(PathIn(dir, "a.txt"), PathIn(dir, "b.txt"), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadHostFile(dir.path() + "/b.txt"), "a");
  // Has to run before x is created: a missing parent is an error and isn't made along the way.
  EXPECT_FALSE(CreateDirectory(PathIn(dir, "x/y"), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(CreateDirectory(PathIn(dir, "x"), nullptr));
  EXPECT_FALSE(CreateDirectory(PathIn(dir, "x"), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // One file inside is enough to make RemoveDirectory refuse.
  WriteHostFile(dir.path() + "/x/f", "f");
  EXPECT_FALSE(RemoveDirectory(PathIn(dir, "x")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  // DeleteFile refuses a directory for being one, so the error is not the one for a directory that
  // isn't empty.
  EXPECT_FALSE(DeleteFile(PathIn(dir, "x")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
