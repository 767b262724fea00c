/*
 * Checks reading a host file into a string under a size limit. The tests cover ordinary files
 * around the limit, files under /proc that report no size, and things that are not regular files.
 * The string is often filled beforehand, to show that a refused read leaves it empty and not stale
 * or partly filled.
 */
#include "platform/base/host_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/fifo_reader.h"
#include "tests/support/temp_state_dir.h"

namespace {

TEST(ReadHostFile, ReadsWholeFilesUpToTheLimitAndRefusesLarger) {
  TempStateDir dir;
  const std::string path = dir.path() + "/file";
  std::string written(10000, 'x');
  written[0] = '\0';  // binary bytes come through as they are
  std::ofstream(path, std::ios::binary) << written;

  // The limit is inclusive: 10000 bytes pass at 10000 and fail at 9999.
  struct Case {
    size_t limit;
    bool ok;
  } cases[] = {{10000, true}, {1 << 20, true}, {9999, false}, {0, false}};
  for (const Case& c : cases) {
    std::string bytes = "left over";
    EXPECT_EQ(ReadHostFile(path, &bytes, c.limit), c.ok) << c.limit;
    EXPECT_EQ(bytes, c.ok ? written : std::string()) << c.limit;
  }
}

TEST(ReadHostFile, EmptyFileIsEmptyAndMissingFileFails) {
  TempStateDir dir;
  const std::string path = dir.path() + "/empty";
  std::ofstream(path).close();
  std::string bytes = "left over";
  // A limit of 0 still admits a file with no bytes.
  EXPECT_TRUE(ReadHostFile(path, &bytes, 0));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(ReadHostFile(dir.path() + "/missing", &bytes, 100));
  EXPECT_FALSE(ReadHostFile(dir.path(), &bytes, 100));  // a directory cannot be read
}

// Files under /proc report no size: the limit still holds as they are read.
TEST(ReadHostFile, ReadsFilesThatReportNoSize) {
  std::string bytes;
  ASSERT_TRUE(ReadHostFile("/proc/self/status", &bytes, 1 << 20));
  EXPECT_NE(bytes.find("Pid:\t" + std::to_string(getpid()) + "\n"), std::string::npos);
  // The string still holds the text of the first read, so finding it empty proves that the failure
  // cleared it.
  EXPECT_FALSE(ReadHostFile("/proc/self/status", &bytes, 10));
  EXPECT_EQ(bytes, "");
}

}  // namespace

namespace {

TEST(ReadHostFile, ReadsOnlyRegularFilesAndNeverWaitsForAWriter) {
  TempStateDir dir;
  std::string bytes = "left over";
  // Opening a pipe for reading normally blocks until a writer opens it, so the read has to refuse
  // without waiting.
  EXPECT_TRUE(ReturnsWithoutAWriter(dir.path() + "/pipe", [&] {
    EXPECT_FALSE(ReadHostFile(dir.path() + "/pipe", &bytes, 1000));
  }));
  EXPECT_EQ(bytes, "");
  // /dev/zero never ends and /dev/null looks like an empty file, yet both must be refused.
  for (const char* other : {"/dev/zero", "/dev/null"}) EXPECT_FALSE(ReadHostFile(other, &bytes, 1000)) << other;
  EXPECT_FALSE(ReadHostFile(dir.path(), &bytes, 1000));
}

}  // namespace
