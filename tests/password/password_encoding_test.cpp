// Encoding of the two passwords: the expected fields come from OpenSSL's DES
// under the bit-reversed password key, independent of the cipher under test.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "password/des.h"
#include "password/password_encoding.h"
#include "password/password_key.h"
#include "platform/registry/winreg.h"
#include "tests/support/temp_state_dir.h"

namespace {

using Bytes8 = std::array<BYTE, 8>;

// The key expected whenever the registry holds no usable one. It is in the unreversed form that
// DesSetKey takes; Encrypted does the reversal for OpenSSL.
const Bytes8 kDefaultKey = {23, 82, 107, 6, 35, 78, 88, 7};

// Short text is filled up with zeros and long text is cut: "secret" gets two zero bytes, and
// "abcdefghijkl" becomes "abcdefgh".
Bytes8 Padded(const std::string& ansi) {
  Bytes8 b{};
  std::memcpy(b.data(), ansi.data(), ansi.size() < 8 ? ansi.size() : 8);
  return b;
}

// Standard DES under the key with each byte's bits reversed.
Bytes8 Encrypted(const Bytes8& key, const Bytes8& plain) {
  DES_cblock k, in, out;
  for (int i = 0; i < 8; ++i) {
    BYTE r = 0;
    // Bit 0 moves to bit 7 and so on, so a key byte of 0x01 is passed to OpenSSL as 0x80.
    for (int bit = 0; bit < 8; ++bit) r |= ((key[i] >> bit) & 1) << (7 - bit);
    k[i] = r;
  }
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  std::memcpy(in, plain.data(), 8);
  DES_ecb_encrypt(&in, &out, &ks, DES_ENCRYPT);
  Bytes8 result;
  std::memcpy(result.data(), out, 8);
  return result;
}

// Takes the whole field, not a string, because a zero inside the encrypted block would end a
// string early. The array reference makes a field of another size fail to compile.
std::vector<BYTE> Field(const char (&field)[PASSWORD_FIELD_SIZE]) {
  return std::vector<BYTE>(field, field + PASSWORD_FIELD_SIZE);
}

// The form a stored password must have: eight encrypted bytes and a closing zero, nine in all.
std::vector<BYTE> EncryptedField(const Bytes8& key, const std::string& ansi) {
  Bytes8 c = Encrypted(key, Padded(ansi));
  std::vector<BYTE> v(c.begin(), c.end());
  v.push_back(0);
  return v;
}

// Encodes a copy, since EncodePassword is expected to empty the text it is given and the caller's
// text has to survive.
std::vector<BYTE> Encode(const CString& text) {
  char field[PASSWORD_FIELD_SIZE];
  std::memset(field, 0x5A, sizeof field);  // no leftovers may pass for a result
  CString copy = text;
  EncodePassword(copy, field);
  EXPECT_TRUE(copy.IsEmpty()) << "the operation's copy of the text must be wiped";
  return Field(field);
}

// Creates the key if needed and replaces an earlier value, so a test can call it repeatedly. A
// failed ASSERT leaves this helper but not the test that called it.
void SetPasswordKeyValue(DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPasswordKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, kPasswordKeyValueName, 0, type, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A new fixture is built for each test, so each one starts with its own state directory.
class PasswordEncoding : public ::testing::Test {
 protected:
  TempStateDir dir_;
};

TEST_F(PasswordEncoding, ExactPlaceholderIsKeptEverythingElseIsEncrypted) {
  struct Case {
    const char* name;
    CString text;
    std::string ansi;  // the bytes that are encrypted, before padding
  };
  // Nine tildes are cut to eight and still encrypted, so the placeholder must be recognised on the
  // full text, before the cut. In the last case the surrogate pair takes one byte as "?", which
  // leaves room for seven more characters: "?xyzabcd".
  const Case cases[] = {
      {"seven tildes", u"~~~~~~~", "~~~~~~~"},
      {"nine tildes", u"~~~~~~~~~", "~~~~~~~~"},
      {"placeholder with one tilde replaced", u"~~~~x~~~", "~~~~x~~~"},
      {"empty", u"", std::string(8, '\0')},
      {"one byte", u"a", "a"},
      {"seven bytes", u"abcdefg", "abcdefg"},
      {"eight bytes", u"abcdefgh", "abcdefgh"},
      {"cut after eight", u"abcdefghijkl", "abcdefgh"},
      {"Windows-1252 outside Latin-1", u"pa\u20ACs", "pa\x80s"},
      {"Latin-1", u"\u00E9t\u00E9", "\xE9t\xE9"},
      {"outside Windows-1252", u"ab\u4E2D", "ab?"},
      {"surrogate pair is one character", u"\U0001F600xyzabcdefg", "?xyzabcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(c.text), EncryptedField(kDefaultKey, c.ansi));
  }

  // Kept as readable text with its closing zero, not encrypted.
  std::vector<BYTE> placeholder(kPasswordPlaceholderAnsi, kPasswordPlaceholderAnsi + PASSWORD_FIELD_SIZE);
  EXPECT_EQ(Encode(u"~~~~~~~~"), placeholder);
}

// The key is the same and only the converted, cut bytes count: U+4E2D turns into "?", and what
// follows the eighth byte is lost.
TEST_F(PasswordEncoding, TextsWithTheSameBytesGiveTheSameValue) {
  EXPECT_EQ(Encode(u"ab\u4E2D"), Encode(u"ab?"));
  EXPECT_EQ(Encode(u"12345678"), Encode(u"12345678 and more"));
  EXPECT_NE(Encode(u"a"), Encode(u"b"));
}

TEST_F(PasswordEncoding, PlaceholderIsRecognisedAsText) {
  char field[PASSWORD_FIELD_SIZE];
  CString text = u"~~~~~~~~";
  EncodePassword(text, field);
  EXPECT_TRUE(IsPasswordPlaceholder(field));
  // The call above emptied text, but the assignment spells out the second case: an empty password
  // is encrypted and must not be taken for the placeholder.
  text = u"";
  EncodePassword(text, field);
  EXPECT_FALSE(IsPasswordPlaceholder(field));
}

// The encrypted block may hold zero bytes; all eight must still be there.
TEST_F(PasswordEncoding, EncryptedZeroBytesAreKept) {
  // Looks for passwords whose encrypted block has an early zero byte. About 7 in 256 blocks do, so
  // 2000 tries are ample for three.
  int found = 0;
  for (int n = 0; n < 2000 && found < 3; ++n) {
    std::string ansi = "pw" + std::to_string(n);
    Bytes8 expected = Encrypted(kDefaultKey, Padded(ansi));
    // The eighth byte is left out of the search: a zero there looks the same as the closing zero,
    // so losing it would not show.
    if (std::memchr(expected.data(), 0, 7) == nullptr) continue;  // a zero before the last byte
    ++found;
    SCOPED_TRACE(ansi);
    EXPECT_EQ(Encode(CString(ansi.c_str())), EncryptedField(kDefaultKey, ansi));
  }
  // Without this the test could pass with nothing compared.
  EXPECT_EQ(found, 3);
}

TEST_F(PasswordEncoding, FieldDecryptsToThePaddedText) {
  std::vector<BYTE> field = Encode(u"secret");
  BYTE key[8];
  std::memcpy(key, kDefaultKey.data(), 8);
  // Our cipher takes the key as it is, unlike the OpenSSL helper above. It decrypts the first
  // eight bytes of the field; the ninth is the closing zero.
  DesSetKey(key, kDesDecrypt);
  BYTE plain[8];
  DesProcessBlock(field.data(), plain);
  EXPECT_EQ(0, std::memcmp(plain, "secret\0\0", 8));
}

TEST_F(PasswordEncoding, PasswordKeyValueReplacesTheDefault) {
  const Bytes8 mine = {1, 2, 3, 4, 5, 6, 7, 8};
  SetPasswordKeyValue(REG_BINARY, std::vector<BYTE>(mine.begin(), mine.end()));
  EXPECT_EQ(Encode(u"secret"), EncryptedField(mine, "secret"));
  EXPECT_EQ(Encode(u""), EncryptedField(mine, std::string(8, '\0')));

  // Read on every call: a changed value takes effect at once.
  const Bytes8 other = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  SetPasswordKeyValue(REG_BINARY, std::vector<BYTE>(other.begin(), other.end()));
  EXPECT_EQ(Encode(u"secret"), EncryptedField(other, "secret"));
  // The placeholder stays the placeholder whatever the key.
  std::vector<BYTE> placeholder(kPasswordPlaceholderAnsi, kPasswordPlaceholderAnsi + PASSWORD_FIELD_SIZE);
  EXPECT_EQ(Encode(u"~~~~~~~~"), placeholder);
}

// Both type and length have to be right. The REG_QWORD and REG_SZ cases have eight bytes, so a
// length check alone would accept them, while the first three have the right type and the wrong
// length.
TEST_F(PasswordEncoding, MalformedPasswordKeyValueIsIgnored) {
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  const Case cases[] = {
      {"seven bytes", REG_BINARY, {1, 2, 3, 4, 5, 6, 7}},
      {"nine bytes", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"one byte", REG_BINARY, {1}},
      {"REG_QWORD of eight bytes", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"REG_SZ of eight bytes", REG_SZ, {'k', 0, 'e', 0, 'y', 0, 0, 0}},
      {"REG_DWORD", REG_DWORD, {1, 2, 3, 4}},
  };
  const std::vector<BYTE> expected = EncryptedField(kDefaultKey, "secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the one before, so the values need no clearing in between.
    SetPasswordKeyValue(c.type, c.data);
    EXPECT_EQ(Encode(u"secret"), expected);
  }
}

// Reads the key directly, with no value stored by this test beforehand.
TEST_F(PasswordEncoding, DefaultKeyWithoutAnyRegistryKey) {
  BYTE key[PASSWORD_KEY_LENGTH];
  ReadPasswordKey(key);
  EXPECT_EQ(0, std::memcmp(key, kDefaultKey.data(), 8));
}

}  // namespace
