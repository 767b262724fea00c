// Type libraries: the identity read from built files, refusals of damaged
// ones, and the registration below HKEY_CLASSES_ROOT\TypeLib.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <random>

#include "platform/base/codepage.h"
#include "platform/com/typelib.h"
#include "platform/files/paths.h"
#include "platform/registry/winreg.h"
#include "tests/platform/com/typelib_bytes.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Hands over exactly the vector's bytes and size, so a read past the end leaves the allocation and
// a sanitizer can see it.
bool Read(const std::vector<unsigned char>& bytes, com::TypeLibIdentity* id) {
  return com::ReadTypeLibIdentity(bytes.data(), bytes.size(), id);
}

TEST(TypeLibReader, ReadsTheIdentityOfAWellFormedFile) {
  TypeLibContents contents;
  com::TypeLibIdentity id;
  ASSERT_TRUE(Read(BuildTypeLib(contents), &id));
  // The builder puts this GUID second, at position 24; a reader that took the first entry would
  // get bytes of 0xEE.
  EXPECT_EQ(memcmp(&id.libraryId, &contents.libraryId, sizeof(GUID)), 0);
  EXPECT_EQ(id.lcid, 0x409);
  EXPECT_EQ(id.targetSystem, 1);
  EXPECT_EQ(id.majorVersion, 2);
  EXPECT_EQ(id.minorVersion, 0x1A);
  EXPECT_EQ(id.libraryFlags, 8);
  EXPECT_EQ(WideToUtf8(id.name), "DemoLib");

  // The help-library flag moves the directory by one word; no name is no name.
  contents.flags = 0x101;
  // Only the name's position in the header becomes 0xFFFFFFFF. The segment still holds "DemoLib",
  // so the name must be left empty because of the position.
  contents.withName = false;
  // Without types the offset table holds just the extra word, which puts the directory at 0x54 + 4
  // = 0x58.
  contents.typeCount = 0;
  ASSERT_TRUE(Read(BuildTypeLib(contents), &id));
  EXPECT_TRUE(id.name.empty());
  // The flags are now 0x101, and the added bit must not show in the target system.
  EXPECT_EQ(id.targetSystem, 1);
}

TEST(TypeLibReader, RefusesDamagedFilesWithoutReadingOutsideThem) {
  std::vector<unsigned char> good = BuildTypeLib(TypeLibContents{});
  com::TypeLibIdentity id;
  // Every truncation.
  for (size_t n = 0; n < good.size(); ++n) {
    // A file of its own for each length. The full one has 404 bytes, and the last is padding after
    // the name; even a cut at 403 is refused, since the name segment then runs past the end.
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(n));
    EXPECT_FALSE(Read(cut, &id)) << "cut at " << n;
  }
  // Overwrites a single 32-bit little-endian word of the good file, so each refusal has one cause.
  struct Patch {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Must agree with BuildTypeLib for its default contents: three type offsets of 4 bytes and no
  // extra word. Directory entries take 16 bytes, with the segment's position first and its length
  // at +4; entry 5 is for GUIDs and entry 7 for names.
  const size_t directory = 0x54 + 3 * 4;
  // The GUID segment is 48 bytes long, so position 0x40 lies outside it. Position 0xFFFFFFF8 plus
  // the 16 bytes of a GUID wraps to 8 in 32 bits and would pass a bounds check done by plain
  // 32-bit addition.
  const Patch patches[] = {
      {"magic", 0x00, 0x4C544753},
      {"huge type count", 0x20, 0xFFFFFFFFu},
      {"libid position past the segment", 0x08, 0x40},
      {"libid position near 4 GiB", 0x08, 0xFFFFFFF8u},
      {"GUID segment past the end", directory + 5 * 16, 0x7FFFFFF0u},
      {"GUID segment length past the end", directory + 5 * 16 + 4, 0xFFFFFFF0u},
      {"GUID segment absent", directory + 5 * 16, 0xFFFFFFFFu},
      {"name position past the segment", 0x38, 0x1000},
      {"name segment length past the end", directory + 7 * 16 + 4, 0x10000},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    std::vector<unsigned char> bad = good;
    Put32(bad, p.at, p.value);
    EXPECT_FALSE(Read(bad, &id));
  }
  // Random damage gives an answer, never a crash (the sanitizers watch the reads).
  std::mt19937 random(20260);
  for (int round = 0; round < 2000; ++round) {
    std::vector<unsigned char> bad = good;
    for (int k = 0; k < 4; ++k) bad[random() % bad.size()] = static_cast<unsigned char>(random());
    // The result is ignored because the damage may hit bytes that do not matter and leave a
    // readable file. The fixed seed makes each run damage the same bytes.
    Read(bad, &id);
  }
}

// Reads a key's default value. The two marker texts keep a missing key and a missing or mistyped
// value apart from a value that is present but empty.
CString DefaultOf(const CString& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
  WCHAR text[300] = {};
  // Keeps back the last character of the zeroed buffer, so the text ends in a zero even if the
  // stored value has none.
  DWORD size = sizeof text - 2;
  DWORD type = 0;
  LONG rc = RegQueryValueEx(key, u"", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ ? CString(text) : CString(u"<no value>");
}

class TypeLibFiles : public ::testing::Test {
 protected:
  std::u16string Write(const std::vector<unsigned char>& bytes) {
    std::string host = state_.path() + "/demo.tlb";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is handed out.
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return HostPathToDevice(host).str();
  }
  TempStateDir state_;
};

TEST_F(TypeLibFiles, LoadedAndRegisteredBelowTypeLib) {
  std::u16string path = Write(BuildTypeLib(TypeLibContents{}));
  ITypeLib* library = nullptr;
  ASSERT_EQ(LoadTypeLib(path.c_str(), &library), S_OK);
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->wMajorVerNum, 2);
  EXPECT_EQ(attributes->syskind, SYS_WIN32);
  library->ReleaseTLibAttr(attributes);
  ASSERT_EQ(RegisterTypeLib(library, path.c_str(), nullptr), S_OK);
  // A count of zero shows that registering kept no reference to the library.
  EXPECT_EQ(library->Release(), 0u);

  // The version is written in hexadecimal: major 2 and minor 0x1A give "2.1a". The language 0x409
  // becomes the key "409" in the same way.
  CString version = u"TypeLib\\{12345678-9ABC-DEF0-0123-456789ABCDEF}\\2.1a";
  EXPECT_EQ(DefaultOf(version), u"DemoLib");
  EXPECT_EQ(DefaultOf(version + u"\\FLAGS"), u"8");
  // The empty text means the key exists with an empty value; a missing key would give "<no key>".
  EXPECT_EQ(DefaultOf(version + u"\\HELPDIR"), u"");
  EXPECT_EQ(DefaultOf(version + u"\\409\\win32"), CString(path.c_str()));
}

TEST_F(TypeLibFiles, MissingAndForeignFilesDoNotLoad) {
  // A junk pointer, so the null below shows that a failed load clears the output.
  ITypeLib* library = reinterpret_cast<ITypeLib*>(0x1);
  EXPECT_EQ(LoadTypeLib(u"\\no\\such\\file.tlb", &library), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(library, nullptr);
  // Longer than the 0x54 bytes of the header, so a check of the header's length alone would let it
  // through.
  std::u16string path = Write(std::vector<unsigned char>(200, 'x'));
  EXPECT_EQ(LoadTypeLib(path.c_str(), &library), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(LoadTypeLib(nullptr, &library), E_INVALIDARG);
  EXPECT_EQ(LoadTypeLib(path.c_str(), nullptr), E_POINTER);
}

}  // namespace

namespace {

// A plain open of a FIFO for reading blocks until someone opens it for writing, which would hang
// the loader.
TEST_F(TypeLibFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
  const std::string fifo = state_.path() + "/pipe.tlb";
  // Starts as success, so the final check fails unless the load really stored its refusal.
  HRESULT result = S_OK;
  EXPECT_TRUE(ReturnsWithoutAWriter(fifo, [&] {
    ITypeLib* library = nullptr;
    result = LoadTypeLib(HostPathToDevice(fifo).GetString(), &library);
  }));
  EXPECT_EQ(result, TYPE_E_CANTLOADLIBRARY);
}

}  // namespace
