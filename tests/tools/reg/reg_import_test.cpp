// reg import of hostile files: names the registry refuses, text that is not
// valid in its encoding, and a store that fails part-way. Every one is refused
// with the file and line, and leaves nothing of the file in the registry.
#include <cstdlib>

#include "platform/registry/regfile/reg_file.h"
#include "platform/registry/winreg.h"
#include "tests/platform/registry/registry_test_util.h"
#include "tests/tools/reg/reg_tool_fixture.h"

namespace {

const std::u16string kHeader = u"Windows Registry Editor Version 5.00\r\n\r\n";

class RegImport : public RegTool {
 protected:
  void SetUp() override {
    RegTool::SetUp();
    HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Stay");
    SetDword(key, u"V", 1);
    RegCloseKey(key);
  }
  // The registry as the tests began: one key with one value.
  void ExpectUnchanged() {
    HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Stay", KEY_READ);
    DWORD v = 0;
    EXPECT_EQ(GetDword(key, u"V", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(ValueNames(key), std::vector<std::u16string>{u"V"});
    EXPECT_TRUE(SubKeyNames(key).empty());
    RegCloseKey(key);
    // Looking one level up catches keys the import may have made beside Stay.
    HKEY software = MustCreate(HKEY_LOCAL_MACHINE, u"Software", KEY_READ);
    EXPECT_EQ(SubKeyNames(software), std::vector<std::u16string>{u"Stay"});
    RegCloseKey(software);
  }
};

TEST_F(RegImport, NamesTheRegistryRefusesAreRejectedWithTheirLine) {
  // A zero character written inside a literal would end the string when it is converted, so it is
  // added as a string of length one.
  const std::u16string zeroKey = u"[HKLM\\Software\\Stay\\A" + std::u16string(1, u'\0') + u"B]\r\n";
  const std::u16string zeroValue = u"\"A" + std::u16string(1, u'\0') + u"B\"=dword:1\r\n";
  struct Case {
    const char* name;
    std::u16string body;  // after the header; the fault is on line 5
    std::vector<std::string> mentions;
  } cases[] = {
      {"zerokey.reg", u"[HKLM\\Software\\Stay]\r\n\"W\"=dword:2\r\n" + zeroKey, {"line 5", "U+0000"}},
      {"zerovalue.reg", u"[HKLM\\Software\\Stay]\r\n\"W\"=dword:2\r\n" + zeroValue, {"line 5", "U+0000"}},
      {"longkey.reg", u"[HKLM\\Software\\Stay]\r\n\"W\"=dword:2\r\n[HKLM\\Software\\Stay\\" +
                          std::u16string(256, u'k') + u"]\r\n",
       {"line 5", "255"}},
      {"longvalue.reg", u"[HKLM\\Software\\Stay]\r\n\"W\"=dword:2\r\n\"" + std::u16string(16384, u'v') +
                            u"\"=dword:3\r\n",
       {"line 5", "16383"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(File(c.name), Utf16File(kHeader + c.body));
    std::vector<std::string> mentions = c.mentions;
    mentions.push_back(c.name);
    ExpectOneLineError(Reg({"import", File(c.name)}), mentions);
    ExpectUnchanged();
  }
  // The longest names the registry takes import, and export back whole.
  Write(File("longest.reg"), Utf16File(kHeader + u"[HKLM\\Software\\Stay\\" + std::u16string(255, u'k') + u"]\r\n\"" +
                                       std::u16string(16383, u'v') + u"\"=dword:3\r\n"));
  // Names of exactly 255 and 16383 characters, so the limits themselves are allowed.
  Ok({"import", File("longest.reg")});
  Ok({"export", "HKLM\\Software", File("back.reg"), "/y"});
}

TEST_F(RegImport, TextThatIsNotValidInItsEncodingIsRefusedWithItsLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> mentions;
  } cases[] = {
      {"surrogate.reg",
       Utf16File(kHeader + u"[HKLM\\Software\\Stay]\r\n\"W\"=\"a" + std::u16string(1, char16_t(0xD800)) + u"\"\r\n"),
       {"line 4", "D800"}},
      {"utf8.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\Software\\Stay]\r\n\"W\"=\"\xC3\"\r\n",
       {"line 4", "UTF-8"}},
      {"ansi.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Stay]\r\n\"W\"=\"\x8D\"\r\n", {"line 4", "8D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(File(c.name), c.bytes);
    std::vector<std::string> mentions = c.mentions;
    mentions.push_back(c.name);
    ExpectOneLineError(Reg({"import", File(c.name)}), mentions);
    ExpectUnchanged();
  }
}

TEST_F(RegImport, AStoreThatFailsPartWayKeepsNothingOfTheFile) {
  const std::string file = File("many.reg");
  // The entries set two values, make a new key and then delete Stay itself, so a partial import
  // would show as an extra value, an extra key or a missing one.
  Write(file, Utf16File(kHeader +
                        u"[HKLM\\Software\\Stay]\r\n\"A\"=dword:2\r\n\"B\"=dword:3\r\n"
                        u"[HKLM\\Software\\Stay\\New]\r\n\"C\"=dword:4\r\n[-HKLM\\Software\\Stay]\r\n"));
  // The tool's registry finds the store locked after its first two writes.
  setenv("QUINTARA_TEST_REGISTRY_FAIL_AFTER", "2", 1);
  ChildResult r = Reg({"import", file});
  // The tool inherits the variable as a child. It is removed before anything is checked, so that
  // neither ExpectUnchanged nor a later test meets the failure.
  unsetenv("QUINTARA_TEST_REGISTRY_FAIL_AFTER");
  ExpectOneLineError(r, {"many.reg", "locked", "nothing was imported"});
  ExpectUnchanged();
}

// Key lines that go down, back up, differ in case from earlier ones, and
// follow a deletion of part of the path: each lands where the file says.
TEST_F(RegImport, KeysInAnyOrderAfterDeletionsAndInOtherCaseLandWhereTheFileSays) {
  const std::string file = File("order.reg");
  // Traced through: C and D are made, then E beside C through the lower-case path. The deletion of
  // A\B takes C and E with it, and the next line makes B again with F alone. What remains is Order
  // with A, A with B and D, and B with F.
  Write(file, Utf16File(kHeader +
                        u"[HKLM\\Software\\Order\\A\\B\\C]\r\n\"v\"=dword:1\r\n"
                        u"[HKLM\\Software\\Order\\A\\D]\r\n\"v\"=dword:2\r\n"
                        u"[HKLM\\software\\ORDER\\a\\b\\E]\r\n\"v\"=dword:3\r\n"
                        u"[-HKLM\\Software\\Order\\A\\B]\r\n"
                        u"[HKLM\\Software\\Order\\A\\B\\F]\r\n\"v\"=dword:4\r\n"
                        u"[HKLM\\Software\\Order]\r\n\"top\"=dword:5\r\n"));
  ChildResult r = Reg({"import", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  HKEY order = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Order", KEY_READ);
  DWORD v = 0;
  EXPECT_EQ(GetDword(order, u"top", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 5u);
  // One subkey, spelled as when it was first made: the later "a" found the existing key and did
  // not make a second.
  EXPECT_EQ(SubKeyNames(order), std::vector<std::u16string>{u"A"});
  RegCloseKey(order);
  HKEY a = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Order\\A", KEY_READ);
  EXPECT_EQ(SubKeyNames(a), (std::vector<std::u16string>{u"B", u"D"}));
  RegCloseKey(a);
  HKEY b = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Order\\A\\B", KEY_READ);
  // C and E must not come back with B. An import that still held on to the deleted key would go
  // wrong here.
  EXPECT_EQ(SubKeyNames(b), std::vector<std::u16string>{u"F"});
  RegCloseKey(b);
  HKEY f = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Order\\A\\B\\F", KEY_READ);
  EXPECT_EQ(GetDword(f, u"v", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 4u);
  RegCloseKey(f);
  HKEY d = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Order\\A\\D", KEY_READ);
  EXPECT_EQ(GetDword(d, u"v", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);
  RegCloseKey(d);
}

// The tool reads, parses and applies a file piece by piece; these values are
// larger than a piece, and the fault of the second file lies pieces past
// entries already applied.
TEST_F(RegImport, ValuesLargerThanAReadPieceImportWholeAndAFaultAfterThemKeepsNothing) {
  std::vector<BYTE> binary(100 * 1024);
  // i * 7 alone repeats every 256 bytes; adding i >> 8 changes each block, so byte 0 is 0 and byte
  // 256 is 1. A piece lost or swapped then shows in the comparison.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<BYTE>(i * 7 + (i >> 8));
  std::vector<BYTE> text;
  // UTF-16 as low byte and zero byte; the five characters all fit in the low byte. The backslash
  // and the quote must be escaped in the file, so escapes can fall on the border between two
  // pieces.
  for (int i = 0; i < 100000; ++i) text.insert(text.end(), {static_cast<BYTE>(u"ab\\\"\u00e9"[i % 5] & 0xFF), 0});
  // The terminating zero character, which is part of the data of a REG_SZ value.
  text.insert(text.end(), {0, 0});
  std::vector<regfile::DumpKey> keys = {{u"HKEY_LOCAL_MACHINE\\Software\\Stay\\Big", {{u"Bin", REG_BINARY, binary},
                                                                                     {u"Text", REG_SZ, text}}}};
  std::string file = regfile::EncodeUnicodeFile(regfile::FormatRegText(keys));
  // Ensures the file is long enough to matter. The text alone has 100000 characters, of which
  // 40000 are doubled by escaping: 140000 characters, or 280000 bytes, against the 196608 asked
  // for.
  ASSERT_GT(file.size(), 3u * 64 * 1024);

  // substr(2) drops the byte order mark of the second part, which belongs at the start of a file
  // and not in its middle.
  std::string bad = file + regfile::EncodeUnicodeFile(u"[HKLM\\Software\\Stay\\Later]\r\n\"V\"=dword:xyz\r\n").substr(2);
  Write(File("bad.reg"), bad);
  size_t lines = 1;
  // Steps by two bytes because the file is UTF-16, and counts a newline where the low byte is '\n'
  // and the high byte zero. The count ends as the number of the line after the last newline. The
  // added key stands on that line, and its bad dword on the next, hence lines + 1 below.
  for (size_t i = 0; i + 1 < file.size(); i += 2) lines += file[i] == '\n' && file[i + 1] == 0;
  ExpectOneLineError(Reg({"import", File("bad.reg")}), {"bad.reg", "line " + std::to_string(lines + 1), "dword"});
  ExpectUnchanged();

  Write(File("big.reg"), file);
  Ok({"import", File("big.reg")});
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Stay\\Big", KEY_READ);
  for (const regfile::DumpValue& v : keys[0].values) {
    SCOPED_TRACE(::testing::PrintToString(v.name));
    // The 16 spare bytes let a value that came back too long be read and reported by size, where
    // an exact buffer would just make the call fail.
    std::vector<BYTE> back(v.data.size() + 16);
    DWORD type = 0, size = static_cast<DWORD>(back.size());
    ASSERT_EQ(RegQueryValueEx(key, v.name.c_str(), nullptr, &type, back.data(), &size), ERROR_SUCCESS);
    // size now holds the number of bytes returned; without the cut the spare bytes would spoil the
    // comparison.
    back.resize(size);
    EXPECT_EQ(type, v.type);
    EXPECT_TRUE(back == v.data) << "the value came back with " << size << " bytes, not " << v.data.size();
  }
  RegCloseKey(key);
  Ok({"export", "HKLM\\Software\\Stay\\Big", File("back.reg"), "/y"});
  EXPECT_TRUE(Read(File("back.reg")) == file) << "the export differs from the imported file";
}

TEST_F(RegImport, DeepTreesExportAndQueryEveryKeyOnceInOrder) {
  // 400 levels, with a sibling key beside every tenth one.
  std::u16string text = u"Windows Registry Editor Version 5.00\r\n";
  std::u16string path = u"HKEY_LOCAL_MACHINE\\Software\\Deep";
  std::vector<std::u16string> keys = {path};
  for (int level = 0; level < 400; ++level) {
    path += u"\\k";
    keys.push_back(path);
    // Levels 0, 10 and so on to 390 give 40 siblings. With the top key and the 400 levels that
    // makes 441 keys.
    if (level % 10 == 0) keys.push_back(path + u"\\s");
  }
  std::vector<std::u16string> expected;
  // Depth first, subkeys in name order: a key, its "k" chain to the bottom, then
  // its "s"; so the siblings come last, the deepest first.
  std::vector<std::u16string> pendingSiblings;
  for (const std::u16string& k : keys) {
    // The length is tested first, because the subtraction would wrap round for a shorter string.
    if (k.size() >= 2 && k.substr(k.size() - 2) == u"\\s") pendingSiblings.push_back(k);
    else expected.push_back(k);
  }
  // The siblings were collected from the top down. The export reaches them while climbing back
  // from the bottom, so they are added in reverse.
  for (auto it = pendingSiblings.rbegin(); it != pendingSiblings.rend(); ++it) expected.push_back(*it);
  // Written just as an export writes it, with the full root name and eight digits, because the
  // files are compared byte for byte below.
  for (const std::u16string& k : expected) text += u"\r\n[" + k + u"]\r\n\"v\"=dword:00000001\r\n";
  text += u"\r\n";
  Write(File("deep.reg"), Utf16File(text));
  Ok({"import", File("deep.reg")});
  Ok({"export", "HKLM\\Software\\Deep", File("back.reg"), "/y"});
  EXPECT_TRUE(Read(File("back.reg")) == Read(File("deep.reg"))) << "the export differs from the imported file";
  std::string query = Ok({"query", "HKLM\\Software\\Deep", "/s"});
  size_t keysShown = 0;
  // Counts lines that begin with a root name; a key shown twice or left out changes the total.
  for (size_t at = query.find("\nHKEY_"); at != std::string::npos; at = query.find("\nHKEY_", at + 1)) ++keysShown;
  EXPECT_EQ(keysShown, expected.size());
  // Each key holds one value "v", so the number of matches equals the number of keys.
  std::string found = Ok({"query", "HKLM\\Software\\Deep", "/s", "/v", "v"});
  EXPECT_NE(found.find(std::to_string(expected.size()) + " match(es) found"), std::string::npos);
}

}  // namespace
