// The reg tool's verbs and its round trips through export and import.
#include <cstring>

#include "platform/registry/winreg.h"
#include "tests/platform/registry/registry_test_util.h"
#include "tests/tools/reg/reg_tool_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// Runs the built reg tool as a child process and compares its printed text, its .reg files and the
// registry it leaves with exact expectations. A test usually prepares keys through the registry
// API, runs a verb through Ok, then reads the result back either with another verb or in its own
// process. ValueBytes does the in-process reading: it asks for the size with a null buffer, then
// fetches that many bytes, so a value without data gives an empty vector. It also overwrites the
// caller's type, so a type check belongs directly after the call it refers to.
Bytes ValueBytes(const char16_t* path, const char16_t* name, DWORD* type) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, name, nullptr, type, nullptr, &size), ERROR_SUCCESS);
  Bytes data(size);
  EXPECT_EQ(RegQueryValueEx(key, name, nullptr, type, data.data(), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  return data;
}

// Checks each value from two sides, the query text and the raw stored bytes, so a mistake shared
// by the tool's parsing and its printing can't cancel itself out.
TEST_F(RegTool, AddThenQueryEveryType) {
  struct Case {
    const char* type;
    const char* data;
    // The text expected back can differ from the text typed: decimal 10 is shown as 0xa, and hex
    // digits come back in upper case.
    const char* shown;
    DWORD storedType;
    // Numbers are little-endian, so 0x100000002 is stored as 2,0,0,0 and then 1,0,0,0. Strings are
    // UTF-16LE with their terminator. In the multi-string case the typed characters \0 separate
    // entries, so a\0bc becomes "a", "bc" and the closing empty string, 12 bytes.
    Bytes stored;
  } cases[] = {
      {"REG_SZ", "hello world", "hello world", REG_SZ, {'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, ' ', 0, 'w', 0, 'o', 0, 'r', 0, 'l', 0, 'd', 0, 0, 0}},
      {"reg_expand_sz", "%P%", "%P%", REG_EXPAND_SZ, {'%', 0, 'P', 0, '%', 0, 0, 0}},
      {"REG_MULTI_SZ", "a\\0bc", "a\\0bc", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}},
      {"REG_DWORD", "10", "0xa", REG_DWORD, {10, 0, 0, 0}},
      {"REG_DWORD", "0xFFFFFFFF", "0xffffffff", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"REG_QWORD", "0x100000002", "0x100000002", REG_QWORD, {2, 0, 0, 0, 1, 0, 0, 0}},
      {"REG_BINARY", "0102abFF", "0102ABFF", REG_BINARY, {1, 2, 0xAB, 0xFF}},
      {"REG_BINARY", "", "", REG_BINARY, {}},
      {"REG_NONE", "00ff", "00FF", REG_NONE, {0, 0xFF}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Every case gets its own name, V0 to V8, so no add meets a value that an earlier case stored.
    std::string name = "V" + std::to_string(n++);
    SCOPED_TRACE(name + " " + c.type);
    EXPECT_EQ(Ok({"add", "HKLM\\Software\\Veltrona\\kalVNCSrv", "/v", name, "/t", c.type, "/d", c.data}),
              "The operation completed successfully.\n");
    // One case types its type name in lower case. The tool must accept that and still print the
    // upper-case name.
    std::string upper = c.type;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Ok({"query", "HKEY_LOCAL_MACHINE\\Software\\Veltrona\\kalVNCSrv", "/v", name}),
              "\nHKEY_LOCAL_MACHINE\\Software\\Veltrona\\kalVNCSrv\n    " + name + "    " + upper + "    " + c.shown +
                  "\n\n");
    DWORD type = 0;
    // Copying char by char to UTF-16 is enough because these names are plain ASCII.
    std::u16string wide(name.begin(), name.end());
    EXPECT_EQ(ValueBytes(u"Software\\Veltrona\\kalVNCSrv", wide.c_str(), &type), c.stored);
    EXPECT_EQ(type, c.storedType);
  }
}

// Beta is created before alpha, yet alpha must be listed first: subkeys are ordered without regard
// to case. By character code, 'B' would come before 'a'.
TEST_F(RegTool, QueryLayout) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Veltrona\\kalVNCSrv");
  SetDword(key, u"EnableHTTPDaemon", 1);
  const BYTE password[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x02, 0x7F};
  RegSetValueEx(key, u"Password", 0, REG_BINARY, password, 8);
  RegCloseKey(MustCreate(key, u"Beta"));
  HKEY alpha = MustCreate(key, u"alpha");
  // The size is in bytes: 4 covers the letter x and its terminator.
  RegSetValueEx(alpha, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4);
  RegCloseKey(alpha);
  RegCloseKey(key);

  const std::string top = "HKEY_LOCAL_MACHINE\\Software\\Veltrona\\kalVNCSrv";
  // The stored spelling is shown whatever the user typed.
  EXPECT_EQ(Ok({"query", "hklm\\SOFTWARE\\veltrona\\KALVNCSRV"}),
            "\n" + top + "\n"
            "    EnableHTTPDaemon    REG_DWORD    0x1\n"
            "    Password    REG_BINARY    DEADBEEF0001027F\n"
            "\n" + top + "\\alpha\n" + top + "\\Beta\n");
  // Without /s the subkeys are only listed as paths after the values. With /s each one gets a
  // block of its own, and Beta, which has no values, still shows its heading.
  EXPECT_EQ(Ok({"query", top, "/s"}),
            "\n" + top + "\n"
            "    EnableHTTPDaemon    REG_DWORD    0x1\n"
            "    Password    REG_BINARY    DEADBEEF0001027F\n"
            "\n" + top + "\\alpha\n"
            "    (Default)    REG_SZ    x\n"
            "\n" + top + "\\Beta\n");
  // The key has no default value, but asking for it with /ve succeeds and prints a placeholder.
  EXPECT_EQ(Ok({"query", top, "/ve"}), "\n" + top + "\n    (Default)    REG_SZ    (value not set)\n\n");
  // An empty name after /v also means the default value. A search skips the keys that lack it
  // instead of printing the placeholder, so only alpha is reported and counted.
  EXPECT_EQ(Ok({"query", "HKLM\\Software", "/v", "", "/s"}),
            "\n" + top + "\\alpha\n    (Default)    REG_SZ    x\n\nEnd of search: 1 match(es) found.\n");
}

TEST_F(RegTool, QueryShowsStoredNamesTheDefaultFirstAndEveryString) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Q");
  SetDword(key, u"DebugMode", 1);
  // Written last, shown first.
  RegSetValueEx(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"d"), 4);
  // "a", "", "b": an empty string inside the list, then the list's end.
  const char16_t multi[] = u"a\0\0b\0";
  // sizeof counts the literal's own terminator too: a, 0, 0, b, 0, 0 is 6 units or 12 bytes. The
  // last two zeros end "b" and the list, which is why the query shows nothing after b.
  RegSetValueEx(key, u"M", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
  RegCloseKey(key);

  const std::string top = "HKEY_LOCAL_MACHINE\\Software\\Q";
  EXPECT_EQ(Ok({"query", "HKLM\\Software\\Q"}), "\n" + top + "\n"
                                                   "    (Default)    REG_SZ    d\n"
                                                   "    DebugMode    REG_DWORD    0x1\n"
                                                   "    M    REG_MULTI_SZ    a\\0\\0b\n");
  // Names match without regard to case, and the output uses the stored spelling, not the typed
  // one.
  EXPECT_EQ(Ok({"query", "HKLM\\Software\\Q", "/v", "debugMODE"}),
            "\n" + top + "\n    DebugMode    REG_DWORD    0x1\n\n");
  EXPECT_EQ(Ok({"query", "HKLM\\Software", "/v", "DEBUGMODE", "/s"}),
            "\n" + top + "\n    DebugMode    REG_DWORD    0x1\n\nEnd of search: 1 match(es) found.\n");
  // What reg add writes for such a list reads back the same.
  Ok({"add", "HKLM\\Software\\Q", "/v", "M2", "/t", "REG_MULTI_SZ", "/d", "x\\0\\0y"});
  EXPECT_EQ(Ok({"query", "HKLM\\Software\\Q", "/v", "m2"}), "\n" + top + "\n    M2    REG_MULTI_SZ    x\\0\\0y\n\n");
}

// Deletes in widening steps: one value, the default value, all values, then the key. The handle
// stays open throughout, so each check also shows that this process sees what the tool's process
// changed.
TEST_F(RegTool, DeleteValuesAndKeys) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Del\\Sub");
  SetDword(key, u"A", 1);
  RegCloseKey(key);
  key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Del");
  SetDword(key, u"A", 1);
  SetDword(key, u"B", 2);
  RegSetValueEx(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"d"), 4);

  Ok({"delete", "HKLM\\Software\\Del", "/v", "a", "/f"});
  // The API lists values in the order they were written, so the default comes after B here,
  // although a query prints it first.
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"B", u""}));
  Ok({"delete", "HKLM\\Software\\Del", "/ve", "/f"});
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"B"}));
  // With B still there, this gives /va more than one value to remove.
  SetDword(key, u"C", 3);
  Ok({"delete", "HKLM\\Software\\Del", "/va", "/f"});
  EXPECT_TRUE(ValueNames(key).empty());
  EXPECT_EQ(SubKeyNames(key), std::vector<std::u16string>{u"Sub"});  // /va keeps subkeys
  Ok({"delete", "HKLM\\Software\\Del", "/f"});
  DWORD v = 0;
  // A handle opened before the deletion reports that its key was deleted, while opening the path
  // again below finds no such key.
  EXPECT_EQ(GetDword(key, u"B", &v), ERROR_KEY_DELETED);
  RegCloseKey(key);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Del", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

// Exports a tree, deletes it, imports the file and compares names, types and bytes. Some values
// have data that doesn't fit their type, such as an empty DWORD, a string without terminator or
// one of a single byte. They must not be repaired on the way.
TEST_F(RegTool, ExportImportRoundTripKeepsEveryByte) {
  struct Value {
    const char16_t* name;
    DWORD type;
    Bytes data;
  };
  Bytes longBinary;
  // The cast wraps after 255, so the data holds every byte value once and then 0 to 43 again.
  for (int i = 0; i < 300; ++i) longBinary.push_back(static_cast<BYTE>(i));
  const Value values[] = {
      {u"", REG_SZ, {'d', 0, 0, 0}},
      {u"Quote\"Back\\slash", REG_SZ, {'\\', 0, '"', 0, 0, 0}},
      {u"Ünïcödé €", REG_SZ, {0xAC, 0x20, 0, 0}},
      {u"DebugLevel", REG_DWORD, {10, 0, 0, 0}},
      {u"Password", REG_BINARY, {0, 1, 2, 3, 0xFC, 0xFD, 0xFE, 0xFF}},
      {u"Long", REG_BINARY, longBinary},
      {u"Expand", REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0}},
      {u"Multi", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {u"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"None", REG_NONE, {}},
      {u"EmptyDword", REG_DWORD, {}},
      {u"NoTerminator", REG_SZ, {'a', 0, 'b', 0}},
      {u"OddLength", REG_SZ, {'a'}},
      {u"Lines", REG_SZ, {'a', 0, '\n', 0, 'b', 0, 0, 0}},
      {u"BigEndian", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}},
      {u"OwnType", 0x12345, {9, 9}},
  };
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Veltrona\\kalVNCSrv");
  // A refused store stops the test here, so a later mismatch can only come from the round trip.
  for (const Value& v : values)
    ASSERT_EQ(RegSetValueEx(key, v.name, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())), ERROR_SUCCESS);
  // This key has no values, so it survives only if the export writes a heading for it anyway.
  RegCloseKey(MustCreate(key, u"Empty Sub"));
  HKEY deep = MustCreate(key, u"Deep\\Er");
  SetDword(deep, u"X", 5);
  RegCloseKey(deep);
  RegCloseKey(key);

  const std::string file = File("export.reg");
  Ok({"export", "HKLM\\Software\\Veltrona", file});
  std::string bytes = Read(file);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFEW\0", 4));  // UTF-16LE with its mark

  // With the tree gone, whatever is found below must have come from the file.
  Ok({"delete", "HKLM\\Software\\Veltrona", "/f"});
  Ok({"import", file});
  key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Veltrona\\kalVNCSrv", KEY_READ);
  std::vector<std::u16string> expectedNames;
  for (const Value& v : values) {
    SCOPED_TRACE(::testing::PrintToString(std::u16string(v.name)));
    expectedNames.push_back(v.name);
    DWORD type = 0;
    EXPECT_EQ(ValueBytes(u"Software\\Veltrona\\kalVNCSrv", v.name, &type), v.data);
    EXPECT_EQ(type, v.type);
  }
  // The order counts too: export and import must keep values in the order they were first written.
  EXPECT_EQ(ValueNames(key), expectedNames);
  EXPECT_EQ(SubKeyNames(key), (std::vector<std::u16string>{u"Deep", u"Empty Sub"}));
  RegCloseKey(key);
  DWORD x = 0;
  key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Veltrona\\kalVNCSrv\\Deep\\Er", KEY_READ);
  EXPECT_EQ(GetDword(key, u"X", &x), ERROR_SUCCESS);
  EXPECT_EQ(x, 5u);
  RegCloseKey(key);

  // Exporting again gives the same file.
  Ok({"export", "HKLM\\Software\\Veltrona", file, "/y"});
  // The /y lets the export replace the existing file. Comparing inside EXPECT_TRUE keeps a failure
  // from printing both files in full.
  EXPECT_TRUE(Read(file) == bytes);
}

// Imports one file that mixes deletions with the value forms. The keys and values to be deleted
// are created first, so that each deletion has something to remove.
TEST_F(RegTool, ImportsEveryValueFormAndDeletion) {
  // The subkey makes Old non-empty: the deletion line names only Old and must take Tree with it.
  HKEY old = MustCreate(HKEY_CURRENT_USER, u"Old\\Tree");
  RegCloseKey(old);
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Imp");
  SetDword(key, u"Doomed", 1);
  RegSetValueEx(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"old"), 8);
  RegCloseKey(key);
  std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[-HKEY_CURRENT_USER\\Old]\r\n\r\n"
      u"[HKEY_LOCAL_MACHINE\\Software\\Imp]\r\n"
      u"\"Doomed\"=-\r\n"
      u"@=-\r\n"
      u"\"Str\"=\"a \\\"b\\\" c\\\\d\"\r\n"
      u"\"Dw\"=dword:0000002A\r\n"
      u"\"Bin\"=hex:de,ad,\\\r\n  be,ef\r\n"
      u"\"Exp\"=hex(2):25,00,00,00\r\n"
      u"\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
      u"\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
      u"\"N\"=hex(0):\r\n"
      u"[HKCR\\.txt]\r\n"
      u"@=\"txtfile\"\r\n";
  const std::string file = File("in.reg");
  Write(file, Utf16File(text));
  Ok({"import", file});

  key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Imp", KEY_READ);
  // Doomed and the default value are gone, and the new values stand in file order.
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"Str", u"Dw", u"Bin", u"Exp", u"Multi", u"Q", u"N"}));
  RegCloseKey(key);
  DWORD type = 0;
  // In the file the string reads a \"b\" c\\d. Import drops the escaping backslashes and adds the
  // terminator.
  EXPECT_EQ(ValueBytes(u"Software\\Imp", u"Str", &type),
            (Bytes{'a', 0, ' ', 0, '"', 0, 'b', 0, '"', 0, ' ', 0, 'c', 0, '\\', 0, 'd', 0, 0, 0}));
  EXPECT_EQ(ValueBytes(u"Software\\Imp", u"Dw", &type), (Bytes{42, 0, 0, 0}));
  // The backslash at the end of the line joins the indented next line to it, giving four bytes.
  EXPECT_EQ(ValueBytes(u"Software\\Imp", u"Bin", &type), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(ValueBytes(u"Software\\Imp", u"Q", &type), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(type, DWORD{REG_QWORD});
  // A hex list with nothing after the colon creates a value without data, which is not the same as
  // no value.
  EXPECT_EQ(ValueBytes(u"Software\\Imp", u"N", &type), Bytes{});
  EXPECT_EQ(type, DWORD{REG_NONE});
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Old", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  // The short root in the file's heading and the one on the command line lead to the same key,
  // which is printed with its long root and stored spelling.
  EXPECT_EQ(Ok({"query", "HKCR\\.TXT", "/ve"}), "\nHKEY_CLASSES_ROOT\\.txt\n    (Default)    REG_SZ    txtfile\n\n");
}

// The heading line decides how the text is read. Under REGEDIT4 the bytes are 8-bit characters, so
// E9 becomes U+00E9. The second file is UTF-8 without a byte order mark and with bare line feeds.
TEST_F(RegTool, ImportsRegedit4AndUtf8Text) {
  const std::string regedit4 = File("old.reg");
  Write(regedit4, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Old]\r\n\"Caf\xE9\"=\"cr\xE8me\"\r\n"
                  "\"E\"=hex(2):41,e9,00\r\n");
  Ok({"import", regedit4});
  DWORD type = 0;
  EXPECT_EQ(ValueBytes(u"Software\\Old", u"Café", &type), (Bytes{'c', 0, 'r', 0, 0xE8, 0, 'm', 0, 'e', 0, 0, 0}));
  // In a REGEDIT4 file the hex bytes of a string type are 8-bit text as well, so 41,e9,00 is
  // widened to three UTF-16 units, six bytes.
  EXPECT_EQ(ValueBytes(u"Software\\Old", u"E", &type), (Bytes{'A', 0, 0xE9, 0, 0, 0}));
  EXPECT_EQ(type, DWORD{REG_EXPAND_SZ});

  const std::string utf8 = File("utf8.reg");
  Write(utf8, "Windows Registry Editor Version 5.00\n\n[HKLM\\Software\\New]\n\"\xE2\x82\xAC\"=dword:00000001\n");
  Ok({"import", utf8});
  EXPECT_EQ(ValueBytes(u"Software\\New", u"€", &type), (Bytes{1, 0, 0, 0}));
}

}  // namespace
