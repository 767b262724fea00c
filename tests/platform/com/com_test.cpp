// Class identifiers as text, program-identifier look-up and system strings.
#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "platform/com/objbase.h"
#include "platform/registry/winreg.h"
#include "tests/support/temp_state_dir.h"

namespace {

// No two bytes are alike, so a swapped or misplaced byte shows in the text.
const GUID kGuid{0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

// A bytewise comparison is exact here, as the members fill all 16 bytes without padding.
bool Same(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST(GuidText, BracedUpperCaseTextAndBack) {
  WCHAR text[40];
  // A marker just past the 39 units handed over, to catch a write beyond them. The text takes 38
  // characters and its terminator, so 39 is the smallest size that works and 38 must give 0.
  text[39] = u'#';
  ASSERT_EQ(StringFromGUID2(kGuid, text, 39), 39);
  EXPECT_EQ(WideToUtf8(text), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  EXPECT_EQ(text[39], u'#');
  EXPECT_EQ(StringFromGUID2(kGuid, text, 38), 0);

  GUID back{};
  EXPECT_EQ(CLSIDFromString(u"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", &back), S_OK);
  EXPECT_TRUE(Same(back, kGuid));
  // In order: empty, no braces, one digit short, text after the brace, a wrong separator, a digit
  // too many in the fourth group, and a digit that is not hexadecimal.
  for (const char16_t* bad : {u"", u"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",
                              u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x", u"{0A1B2C3D+4E5F-6071-8293-A4B5C6D7E8F9}",
                              u"{0A1B2C3D-4E5F-6071-82934-A4B5C6D7E8F9}", u"{GA1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"}) {
    SCOPED_TRACE(WideToUtf8(bad));
    EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING);
  }
}

// Writes the default value of a key below HKEY_CLASSES_ROOT. The size covers the characters only,
// so the text is stored without its terminator and the look-up has to cope with that.
void SetDefault(const char16_t* path, const std::u16string& value, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, u"", 0, type, reinterpret_cast<const BYTE*>(value.data()),
                          static_cast<DWORD>(value.size() * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(ProgId, LookedUpBelowClassesRoot) {
  TempStateDir state;
  SetDefault(u"Demo.DriverServer\\CLSID", u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  GUID found{};
  // The key was written as Demo.DriverServer, so this also shows that case does not matter.
  EXPECT_EQ(CLSIDFromProgID(u"demo.driverserver", &found), S_OK);
  EXPECT_TRUE(Same(found, kGuid));

  // Handed to each failing look-up and still all zero at the end, which shows that a failure
  // writes nothing to the output.
  GUID untouched{};
  EXPECT_EQ(CLSIDFromProgID(u"Missing.DriverServer", &untouched), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"", &untouched), CO_E_CLASSSTRING);
  // A value without its terminator, a wrong type, or no class text at all.
  SetDefault(u"Bad.One\\CLSID", u"not a class");
  SetDefault(u"Bad.Two\\CLSID", u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", REG_BINARY);
  // Starts with a complete identifier, so a reader that stops after 38 characters would wrongly
  // accept it.
  SetDefault(u"Long.One\\CLSID", u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  for (const char16_t* id : {u"Bad.One", u"Bad.Two", u"Long.One"}) {
    SCOPED_TRACE(WideToUtf8(id));
    EXPECT_EQ(CLSIDFromProgID(id, &untouched), CO_E_CLASSSTRING);
  }
  EXPECT_TRUE(Same(untouched, GUID{}));
}

TEST(SystemStrings, LengthPrefixedAndTerminated) {
  BSTR s = SysAllocString(u"type.tlb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 8u);
  EXPECT_EQ(s[8], 0);
  DWORD bytes;
  // The four bytes before the text hold its length in bytes without the terminator: 8 characters
  // of 2 bytes make 16.
  memcpy(&bytes, reinterpret_cast<char*>(s) - 4, 4);
  EXPECT_EQ(bytes, 16u);
  SysFreeString(s);
  // With an explicit length the zero in the middle is an ordinary character and does not end the
  // string.
  BSTR withZero = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(withZero), 3u);
  SysFreeString(withZero);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

}  // namespace
