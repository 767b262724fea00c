/*
 * Checks how VT_CStdioFile chooses between ANSI and UTF-16 on opening, translates line ends in
 * text mode, and reads or replaces a whole file. The fixture's Store puts exact bytes on disk and
 * Stored fetches them back, both past the class under test, so byte order marks and carriage
 * returns stay visible. Existing content decides the format; the requested one matters for files
 * that are still empty. The last test looks only at the runtime class record and needs no file.
 */
#include "vt_tools/vt_stdiofile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/winerror.h"
#include "tests/support/temp_state_dir.h"

namespace {

// GoogleTest builds a new fixture for each test, so every test has its own directory and file
// names may repeat between tests.
class StdioFileTest : public testing::Test {
 protected:
  CString Path(const char* name) const { return CString::FromUtf8(dir_.path() + "/" + name); }
  // Binary mode and the string's own length keep zero bytes and line ends as given. The temporary
  // stream closes at the end of the statement, before the class opens the file.
  void Store(const char* name, const std::string& bytes) const {
    std::ofstream(dir_.path() + "/" + name, std::ios::binary) << bytes;
  }
  // Some callers still have the file open, so this sees only what has already reached the disk. A
  // missing file gives an empty string, like an empty one.
  std::string Stored(const char* name) const {
    std::ifstream in(dir_.path() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempStateDir dir_;
};

// UTF-16 little-endian bytes of ASCII text.
std::string Utf16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The UTF-16 little-endian byte order mark. It contains no zero byte, so the string takes both
// bytes from the literal.
const std::string kMark = "\xFF\xFE";
constexpr UINT kText = CFile::typeText;

}  // namespace

TEST_F(StdioFileTest, FormatDetection) {
  Store("empty.txt", "");
  Store("empty2.txt", "");
  Store("ansi.txt", "plain");
  Store("marked.txt", kMark + Utf16("wide"));
  // One byte is less than the two-byte mark, so detection must cope with a short read.
  Store("short.txt", "a");
  // The rows run in order and share files: the first puts a mark into empty.txt, which a later row
  // then finds. That is why the ANSI request needs the untouched empty2.txt. With content present
  // the request loses: marked.txt stays Unicode although 2 is asked for, the value that makes
  // empty2.txt ANSI.
  struct Case {
    const char* name;
    UINT flags;
    DWORD format;
    DWORD expected;
    std::string bytesAfter;
  } cases[] = {
      {"empty.txt", CFile::modeReadWrite, 0, VT_CStdioFile::formatUnicode, kMark},  // the mark is written
      {"ansi.txt", CFile::modeRead, 0, VT_CStdioFile::formatAnsi, "plain"},
      {"ansi.txt", CFile::modeReadWrite, 1, VT_CStdioFile::formatAnsi, "plain"},
      {"marked.txt", CFile::modeRead, 2, VT_CStdioFile::formatUnicode, kMark + Utf16("wide")},
      {"marked.txt", CFile::modeWrite, 0, VT_CStdioFile::formatUnicode, kMark + Utf16("wide")},
      {"short.txt", CFile::modeRead, 0, VT_CStdioFile::formatAnsi, "a"},
      {"empty.txt", CFile::modeRead, 2, VT_CStdioFile::formatUnicode, kMark},  // now marked
      {"empty2.txt", CFile::modeReadWrite, 2, VT_CStdioFile::formatAnsi, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " format " << c.format);
    VT_CStdioFile f;
    ASSERT_TRUE(f.Open(Path(c.name), c.flags, c.format, nullptr));
    EXPECT_EQ(f.m_nFormat, c.expected);
    EXPECT_EQ(f.m_nOpenFlags, c.flags);
    // Closing comes before the comparison so that buffered output is in the file.
    f.Close();
    EXPECT_EQ(Stored(c.name), c.bytesAfter);
  }
  VT_CStdioFile fresh;
  EXPECT_EQ(fresh.m_nFormat, 0u);
  EXPECT_EQ(fresh.m_nOpenFlags, 0u);
  ASSERT_TRUE(fresh.Open(Path("new.txt"), CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(fresh.m_nFormat, static_cast<DWORD>(VT_CStdioFile::formatUnicode));
  // The mark is written on opening and the position stays behind it, so the first text does not
  // overwrite it.
  EXPECT_EQ(fresh.GetLength(), 2u);
  EXPECT_EQ(fresh.GetPosition(), 2u);
}

TEST_F(StdioFileTest, TextModeLineEnds) {
  Store("w.txt", kMark + Utf16("ab\r\ncd"));
  Store("a.txt", "ab\r\ncd");
  // Both encodings must give the same lines: the pair shrinks to a line feed, the last line needs
  // no line end, and the next read returns null.
  for (const char* name : {"w.txt", "a.txt"}) {
    SCOPED_TRACE(name);
    VT_CStdioFile f(Path(name), CFile::modeRead | kText, 0);
    WCHAR line[16];
    ASSERT_NE(f.ReadString(line, 16), nullptr);
    EXPECT_EQ(CString(line), u"ab\n");
    ASSERT_NE(f.ReadString(line, 16), nullptr);
    EXPECT_EQ(CString(line), u"cd");
    EXPECT_EQ(f.ReadString(line, 16), nullptr);
  }
  {
    VT_CStdioFile f(Path("w.txt"), CFile::modeRead, 0);  // binary: the pair stays
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"ab\r\n");
  }
  struct Case {
    const char* name;
    DWORD format;
    std::string expected;
  } writes[] = {
      {"ww.txt", VT_CStdioFile::formatUnicode, kMark + Utf16("ab\r\ncd\r\n")},
      {"wa.txt", VT_CStdioFile::formatAnsi, "ab\r\ncd\r\n"},
  };
  for (const Case& c : writes) {
    SCOPED_TRACE(c.name);
    VT_CStdioFile f(Path(c.name), CFile::modeCreate | CFile::modeWrite | kText, c.format);
    f.WriteString(u"ab\ncd");
    f.WriteString(u"\n");
    // An empty or null string adds nothing; the expected bytes end with the line end written just
    // before.
    f.WriteString(u"");
    f.WriteString(nullptr);
    f.Close();
    EXPECT_EQ(Stored(c.name), c.expected);
  }
}

TEST_F(StdioFileTest, LongLineAssembledFromPieces) {
  std::string line(600, 'x');
  // Changing letters reveal a piece that is lost, doubled or out of order, which 600 equal
  // characters would hide.
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
  Store("long.w", kMark + Utf16(line + "\r\nnext"));
  Store("long.a", line + "\r\nnext");
  for (const char* name : {"long.w", "long.a"}) {
    SCOPED_TRACE(name);
    VT_CStdioFile f(Path(name), CFile::modeRead | kText, 0);
    WCHAR piece[256];
    ASSERT_NE(f.ReadString(piece, 256), nullptr);
    // One of the 256 places goes to the terminator.
    EXPECT_EQ(CString(piece).GetLength(), 255);
    // After the rewind the line must again start with its first letter, so the mark may not turn
    // up as a character in long.w.
    f.SeekToBegin();
    CString text;
    ASSERT_TRUE(f.ReadString(text));
    EXPECT_EQ(text, CString::FromUtf8(line + "\n"));  // the line feed stays
    ASSERT_TRUE(f.ReadString(text));
    EXPECT_EQ(text, u"next");
    EXPECT_FALSE(f.ReadString(text));
    EXPECT_TRUE(text.IsEmpty());
  }
}

TEST_F(StdioFileTest, ReadStringEdges) {
  Store("x.txt", "abcdef");
  VT_CStdioFile f(Path("x.txt"), CFile::modeRead, 0);
  WCHAR buffer[4];
  // A null buffer or a size of 0 consumes nothing: the next read still starts at "abc".
  EXPECT_EQ(f.ReadString(nullptr, 4), nullptr);
  EXPECT_EQ(f.ReadString(buffer, 0), nullptr);
  ASSERT_NE(f.ReadString(buffer, 4), nullptr);
  EXPECT_EQ(CString(buffer), u"abc");
  ASSERT_NE(f.ReadString(buffer, 4), nullptr);
  EXPECT_EQ(CString(buffer), u"def");
  EXPECT_EQ(f.ReadString(buffer, 4), nullptr);
}

TEST_F(StdioFileTest, ReadAll) {
  Store("mark.txt", kMark);
  Store("odd.txt", kMark + Utf16("AB") + "C");
  // The carriage return survives although the file is opened in text mode: ReadAll, unlike
  // ReadString, does not translate line ends.
  Store("wide.txt", kMark + Utf16("A\r\nB"));
  Store("ansi.txt", "caf\xe9\r\n");
  Store("empty.txt", "");
  struct Case {
    const char* name;
    BOOL result;
    CString text;
  } cases[] = {
      {"mark.txt", TRUE, CString()},
      {"odd.txt", TRUE, CString(u"AB")},  // the stray last byte is no character
      {"wide.txt", TRUE, CString(u"A\r\nB")},
      {"ansi.txt", TRUE, CString(u"caf\u00e9\r\n")},
      {"empty.txt", TRUE, CString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VT_CStdioFile f(Path(c.name), CFile::modeRead | kText, 0);
    // Old text in the target must be replaced, also when the file has no characters.
    CString text(u"previous");
    EXPECT_EQ(f.ReadAll(text), c.result);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(StdioFileTest, WriteAllSwitchesTheFormat) {
  Store("f.txt", "old ansi content");
  VT_CStdioFile f(Path("f.txt"), CFile::modeReadWrite | kText, 0);
  ASSERT_EQ(f.m_nFormat, static_cast<DWORD>(VT_CStdioFile::formatAnsi));
  // A count of 0 writes the whole text, another count that many characters: 2 turns "hello" into
  // "he" below. Each call replaces the content, so nothing of the longer old text may remain.
  f.WriteAll(u"x\ny\u00e9", 0);  // no line-end translation here
  EXPECT_EQ(Stored("f.txt"), "x\ny\xe9");
  f.WriteAllW(u"hello", 2);
  EXPECT_EQ(f.m_nFormat, static_cast<DWORD>(VT_CStdioFile::formatUnicode));
  EXPECT_EQ(Stored("f.txt"), kMark + Utf16("he"));
  // WriteAll keeps the format that WriteAllW has just set, mark included.
  f.WriteAll(u"abc", 0);
  EXPECT_EQ(Stored("f.txt"), kMark + Utf16("abc"));
  f.WriteAllA(u"\u20acz", 1);
  EXPECT_EQ(f.m_nFormat, static_cast<DWORD>(VT_CStdioFile::formatAnsi));
  EXPECT_EQ(Stored("f.txt"), "\x80");
  CString back;
  // Reads from the start although the write has just moved the position.
  EXPECT_TRUE(f.ReadAll(back));
  EXPECT_EQ(back, u"\u20ac");
}

TEST_F(StdioFileTest, ConstructorThrowsWithTheFileName) {
  try {
    VT_CStdioFile f(Path("missing.txt"), CFile::modeRead, 0);
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e->m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(e->m_strFileName, Path("missing.txt"));
    e->Delete();
  }
}

// The class takes part in runtime type checks and lookup by name, but has no creation function, so
// it cannot be instantiated through its record.
TEST(VT_CStdioFileClass, DynamicOnly) {
  CRuntimeClass* record = RUNTIME_CLASS(VT_CStdioFile);
  EXPECT_STREQ(record->m_lpszClassName, "VT_CStdioFile");
  EXPECT_EQ(record->m_pfnCreateObject, nullptr);
  EXPECT_FALSE(record->IsSerializable());
  EXPECT_TRUE(record->IsDerivedFrom(RUNTIME_CLASS(CStdioFile)));
  EXPECT_EQ(CRuntimeClass::FromName("VT_CStdioFile"), record);
}
