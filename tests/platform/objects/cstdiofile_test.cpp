/*
 * Writes text files through CStdioFile and checks both the bytes on disk and what ReadString gives
 * back. Text mode turns line ends into CR LF and back; binary mode leaves them alone. Each writing
 * file is closed by the end of its block before the bytes are read.
 */
#include "platform/objects/cstdiofile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_state_dir.h"

namespace {

// Opened in binary so the line ends are seen exactly as stored.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(CStdioFile, TextModeTranslatesLineEnds) {
  TempStateDir dir;
  CString path = CString::FromUtf8(dir.path() + "/t.txt");
  {
    CStdioFile f(path, CFile::modeCreate | CFile::modeWrite);
    f.WriteString(u"one\ntwo \u00e9\n");
    f.WriteString(u"last");
  }
  // The accented letter is stored as the single byte E9, not as UTF-8.
  EXPECT_EQ(ReadHostFile(dir.path() + "/t.txt"), "one\r\ntwo \xe9\r\nlast");
  CStdioFile f(path, CFile::modeRead);
  CString line;
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, u"one");
  WCHAR buffer[4];
  ASSERT_NE(f.ReadString(buffer, 4), nullptr);  // three characters fit
  EXPECT_EQ(CString(buffer), u"two");
  ASSERT_TRUE(f.ReadString(line));
  // Continues where the short buffer stopped, in the middle of the line.
  EXPECT_EQ(line, u" \u00e9");
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, u"last");
  EXPECT_FALSE(f.ReadString(line));
  EXPECT_EQ(f.ReadString(buffer, 4), nullptr);
}

TEST(CStdioFile, BinaryModeKeepsBytes) {
  TempStateDir dir;
  CString path = CString::FromUtf8(dir.path() + "/b.txt");
  {
    CStdioFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    f.WriteString(u"a\r\nb\n");
  }
  EXPECT_EQ(ReadHostFile(dir.path() + "/b.txt"), "a\r\nb\n");
  CStdioFile f(path, CFile::modeRead | CFile::typeBinary);
  WCHAR buffer[16];
  ASSERT_NE(f.ReadString(buffer, 16), nullptr);
  // The buffer form keeps the line end, while the CString form below drops it.
  EXPECT_EQ(CString(buffer), u"a\r\n");
  CString line;
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, u"b");
}
