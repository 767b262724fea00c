/*
 * Checks which files are accepted as font resources and how often each has been added. The tests
 * write small files with little more than the leading bytes of a format, so acceptance rests on
 * content rather than on the extension. Adding the same path again raises its count, and each
 * removal takes one away until removal fails. A refused file must leave the count at zero, and a
 * FIFO must be refused without blocking.
 */
#include "platform/fonts/fontres.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/base/cstring.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/temp_state_dir.h"

namespace {

CString Write(const TempStateDir& dir, const char* name, const std::string& bytes) {
  std::ofstream(dir.path() + "/" + name, std::ios::binary) << bytes;
  return CString::FromUtf8(dir.path() + "/" + name);
}

// A 128-byte module: the "MZ" header holds at byte 60 the offset of the second header, 0x40, and
// "NE" stands there. The refusal test changes that one letter to get "PE".
std::string FontModule() {
  std::string m(0x80, '\0');
  m[0] = 'M';
  m[1] = 'Z';
  m[60] = 0x40;
  m[0x40] = 'N';
  m[0x41] = 'E';
  return m;
}

}  // namespace

TEST(FontResources, FontFilesAreAddedAndCountedPerProcess) {
  TempStateDir dir;
  std::string bitmapFont(0x20, '\0');
  bitmapFont[1] = 3;
  bitmapFont[2] = 0x20;  // size field: the whole file
  const struct {
    const char* name;
    std::string bytes;
  } fonts[] = {
      {"a.ttf", std::string("\x00\x01\x00\x00\x00\x0c", 6) + std::string(20, '\0')},
      {"b.otf", "OTTO" + std::string(20, '\0')},
      {"c.fnt", bitmapFont},
      {"d.fon", FontModule()},
  };
  // Two adds bring the count to 2, two removals bring it back to 0, and the third finds nothing to
  // remove.
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.name);
    CString path = Write(dir, f.name, f.bytes);
    EXPECT_EQ(AddFontResource(path), 1);
    EXPECT_EQ(AddFontResource(path), 1);
    EXPECT_EQ(FontResourceCount(path), 2);
    EXPECT_TRUE(RemoveFontResource(path));
    EXPECT_TRUE(RemoveFontResource(path));
    EXPECT_FALSE(RemoveFontResource(path));
  }
}

TEST(FontResources, FilesThatAreNotFontsAreRefused) {
  TempStateDir dir;
  std::string program = FontModule();
  program[0x40] = 'P';  // a 32-bit program, not a font module
  for (CString path : {Write(dir, "text.ttf", "hello, not a font"), Write(dir, "prog.fon", program),
                       Write(dir, "empty.fnt", ""), CString::FromUtf8(dir.path() + "/missing.ttf")}) {
    SCOPED_TRACE(path.ToUtf8());
    EXPECT_EQ(AddFontResource(path), 0);
    EXPECT_EQ(FontResourceCount(path), 0);
  }
}

TEST(FontResources, AFifoIsRefusedWithoutWaitingForAWriter) {
  TempStateDir dir;
  const std::string fifo = dir.path() + "/pipe.ttf";
  // Starts at -1, so a result of 0 proves that the call returned.
  int added = -1;
  EXPECT_TRUE(ReturnsWithoutAWriter(fifo, [&] { added = AddFontResource(CString::FromUtf8(fifo)); }));
  EXPECT_EQ(added, 0);
}
