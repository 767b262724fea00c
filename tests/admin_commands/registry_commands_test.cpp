// The registry commands against the real registry in a fresh state directory.
#include <gtest/gtest.h>

#include <cstring>

#include "admin_commands/registry_commands.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/temp_state_dir.h"

namespace {

// These tests drive the create, write and delete commands and check their effect on the registry.
// Most call an entry operation such as CreateKey or WriteValue, which returns 1 on success and 0
// on failure, then read the outcome back with plain registry calls through Query or KeyExists, so
// a command's own report is not the sole evidence. The fixture's CreateKey prepares kKey for tests
// that need an existing key. Two tests also store commands as bytes, to compare or carry over
// their fields in one step.
const WCHAR* const kKey = u"Software\\Veltrona\\CommandTest";

class RegistryCommandsTest : public ::testing::Test {
 protected:
  // Reads a value back directly; ERROR_* from the registry.
  LONG Query(const WCHAR* path, const WCHAR* name, DWORD* type, Bytes* data) {
    HKEY key = nullptr;
    // A missing key returns here, before there is a handle to close. A missing value later gives
    // the same ERROR_FILE_NOT_FOUND, so tests that expect that code create the key first.
    LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) return rc;
    // Values read through this helper must fit in 64 bytes; a larger one comes back as
    // ERROR_MORE_DATA and data stays as the caller left it.
    BYTE buffer[64];
    DWORD size = sizeof buffer;
    rc = RegQueryValueEx(key, name, nullptr, type, buffer, &size);
    if (rc == ERROR_SUCCESS) data->assign(buffer, buffer + size);
    RegCloseKey(key);
    return rc;
  }
  bool KeyExists(const WCHAR* path) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // Returns the command's result, 1 or 0, and not an ERROR_* code as Query does.
  LONG CreateKey(DWORD* disposition) {
    CAF_RegCreateKey create;
    CString className;
    return create.CreateKey(HKEY_LOCAL_MACHINE, kKey, className, 0, KEY_ALL_ACCESS, nullptr, disposition);
  }

  // GoogleTest builds a new fixture for each test, so keys made in one test do not reach the next.
  TempStateDir dir_;
};

}  // namespace

TEST_F(RegistryCommandsTest, FreshCommandsHoldTheirInitialValues) {
  CAF_RegCreateKey create;
  EXPECT_EQ(create.m_hRootKey, nullptr);
  EXPECT_TRUE(create.m_strKeyPath.IsEmpty());
  EXPECT_TRUE(create.m_strClass.IsEmpty());
  // The OR of the three fields is zero only if each of them is zero, so one check covers all
  // three.
  EXPECT_EQ(create.m_dwOptions | create.m_samDesired | create.m_dwDisposition, 0u);
  EXPECT_EQ(create.m_SecurityAttributes.nLength, 0u);
  EXPECT_EQ(create.m_SecurityAttributes.lpSecurityDescriptor, nullptr);
  EXPECT_EQ(create.m_SecurityAttributes.bInheritHandle, FALSE);
  EXPECT_EQ(create.m_lResult, 0);
  CAF_RegWriteValue write;
  EXPECT_EQ(write.GetData(), nullptr);
  EXPECT_EQ(write.m_dwDataSize | write.m_dwType, 0u);
  EXPECT_EQ(write.m_lResult, 0);
  CAF_RegDeleteValue del;
  EXPECT_EQ(del.m_lResult, 0);
  EXPECT_TRUE(del.m_strValueName.IsEmpty());
}

TEST_F(RegistryCommandsTest, CreateKeyReportsNewThenExisting) {
  // Starts as a value that is neither of the two dispositions, so the check below proves that the
  // command wrote it.
  DWORD disposition = 0xDEADBEEF;
  EXPECT_EQ(CreateKey(&disposition), 1);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(CreateKey(&disposition), 1);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The disposition pointer is optional; the key is opened all the same.
  EXPECT_EQ(CreateKey(nullptr), 1);
  EXPECT_TRUE(KeyExists(kKey));

  // The class string comes back unchanged; the stored security attributes stay when none are given.
  CAF_RegCreateKey create;
  create.m_SecurityAttributes = SECURITY_ATTRIBUTES{12, nullptr, TRUE};
  CString className(u"MyClass");
  EXPECT_EQ(create.CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Other", className, 0, KEY_ALL_ACCESS, nullptr, nullptr),
            1);
  EXPECT_EQ(className, u"MyClass");
  EXPECT_EQ(create.m_SecurityAttributes.nLength, 12u);
}

TEST_F(RegistryCommandsTest, FailuresEndAsResultZeroAndKeepTheDisposition) {
  CAF_RegCreateKey create;
  // A marker to follow through the failure: the registry sets no disposition, the field keeps 7,
  // and the entry operation still copies it out, so the caller's 0 becomes 7.
  create.m_dwDisposition = 7;
  CString className;
  DWORD disposition = 0;
  // A root key value that names no key: the registry looks it up and refuses it.
  HKEY unknownRoot = reinterpret_cast<HKEY>(uintptr_t{0x12345678});
  EXPECT_EQ(create.CreateKey(unknownRoot, u"X", className, 0, KEY_ALL_ACCESS, nullptr, &disposition), 0);
  EXPECT_EQ(disposition, 7u);
  HKEY key = nullptr;
  // The same root given straight to the registry shows where the refusal comes from; the command
  // reduces this error code to 0.
  EXPECT_EQ(RegOpenKeyEx(unknownRoot, u"X", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryCommandsTest, LoadedSecurityAttributesArePassedWithoutTheirDescriptor) {
  // A command from outside with a foreign descriptor value: creation works and the
  // value is carried on unchanged.
  CAF_RegCreateKey sent;
  sent.m_hRootKey = HKEY_LOCAL_MACHINE;
  sent.m_strKeyPath = kKey;
  sent.m_samDesired = KEY_ALL_ACCESS;
  sent.m_SecurityAttributes.nLength = 12;
  sent.m_SecurityAttributes.lpSecurityDescriptor = reinterpret_cast<LPVOID>(uintptr_t{0xDEADBEEF});
  Bytes bytes = StoreBytes([&](CArchive& ar) { sent.Serialize(ar); });
  CAF_RegCreateKey loaded;
  LoadArchive in(bytes);
  loaded.Serialize(in.ar());
  // Execute runs the command in this object without an entry operation, so the outcome is read
  // from the fields.
  loaded.Execute();
  EXPECT_EQ(loaded.m_lResult, 1);
  EXPECT_EQ(loaded.m_dwDisposition, REG_CREATED_NEW_KEY);
  EXPECT_TRUE(KeyExists(kKey));
  Bytes again = StoreBytes([&](CArchive& ar) { loaded.Serialize(ar); });
  // The security attributes are the last 12 bytes, three little-endian fields of 4 bytes: length
  // 12 as 0C 00 00 00, the descriptor value 0xDEADBEEF as EF BE AD DE, and the inherit flag 0.
  EXPECT_EQ(ToHex(Bytes(again.end() - 12, again.end())), "0C 00 00 00 EF BE AD DE 00 00 00 00");
}

TEST_F(RegistryCommandsTest, WriteValueNeedsAnExistingKeyAndCreatesNothing) {
  CAF_RegWriteValue write;
  DWORD value = 5;
  EXPECT_EQ(write.WriteValue(HKEY_LOCAL_MACHINE, kKey, u"V", REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), 0);
  EXPECT_FALSE(KeyExists(kKey));
  // The parent is checked as well, since a path created only part of the way would pass the check
  // above.
  EXPECT_FALSE(KeyExists(u"Software\\Veltrona"));
}

TEST_F(RegistryCommandsTest, WriteValueStoresTypeAndBytes) {
  ASSERT_EQ(CreateKey(nullptr), 1);
  const BYTE password[8] = {0x17, 0x52, 0x6B, 0x06, 0x23, 0x4E, 0x58, 0x07};
  const BYTE dword[4] = {0x0A, 0, 0, 0};
  struct Case {
    const WCHAR* name;
    DWORD type;
    const BYTE* data;
    DWORD size;
  } cases[] = {
      {u"Password", REG_BINARY, password, 8},
      {u"DebugLevel", REG_DWORD, dword, 4},
      {u"Empty", REG_BINARY, nullptr, 0},
      {u"", REG_DWORD, dword, 4},  // the key's default value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A new command for each case, so no buffer or result is left over from the one before.
    CAF_RegWriteValue write;
    EXPECT_EQ(write.WriteValue(HKEY_LOCAL_MACHINE, kKey, c.name, c.type, c.data, c.size), 1);
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(Query(kKey, c.name, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    // For the empty case this is a null pointer plus 0, an empty range, so a value of size 0 must
    // exist and hold no bytes.
    EXPECT_EQ(data, Bytes(c.data, c.data + c.size));
  }
}

TEST_F(RegistryCommandsTest, WriteValueWithASizeButNoDataFailsAndWritesNothing) {
  ASSERT_EQ(CreateKey(nullptr), 1);
  CAF_RegWriteValue write;
  // Cleared first, so the error read below can only have been set by this call.
  SetLastError(0);
  EXPECT_EQ(write.WriteValue(HKEY_LOCAL_MACHINE, kKey, u"V", REG_BINARY, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The refused size of 8 must not stay in the command, which holds no bytes to go with it.
  EXPECT_EQ(write.m_dwDataSize, 0u);
  DWORD type = 0;
  Bytes data;
  EXPECT_EQ(Query(kKey, u"V", &type, &data), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryCommandsTest, SecondWriteValueKeepsOnlyTheSecondBuffer) {
  ASSERT_EQ(CreateKey(nullptr), 1);
  CAF_RegWriteValue write;
  // The first buffer is the longer one, so a buffer that was not replaced would show as size 6 or
  // as trailing ones.
  const BYTE first[6] = {1, 1, 1, 1, 1, 1};
  const BYTE second[3] = {2, 3, 4};
  write.WriteValue(HKEY_LOCAL_MACHINE, kKey, u"A", REG_BINARY, first, sizeof first);
  write.WriteValue(HKEY_LOCAL_MACHINE, kKey, u"B", REG_BINARY, second, sizeof second);
  EXPECT_EQ(write.m_dwDataSize, 3u);
  EXPECT_EQ(write.m_data, Bytes(second, second + 3));
  // The command holds its own copy, not the caller's buffer.
  EXPECT_NE(write.GetData(), second);

  CAF_RegWriteValue copy;
  copy = write;
  EXPECT_EQ(copy.m_data, write.m_data);
  // Equal bytes at different addresses: the copy has a buffer of its own and does not depend on
  // the source.
  EXPECT_NE(copy.GetData(), write.GetData());
}

TEST_F(RegistryCommandsTest, DeleteValue) {
  // One object serves all the calls, with results 0, 0, 1 and 0, so a result kept from an earlier
  // call would be noticed.
  CAF_RegDeleteValue del;
  EXPECT_EQ(del.DeleteValue(HKEY_LOCAL_MACHINE, kKey, u"V"), 0);  // missing key
  ASSERT_EQ(CreateKey(nullptr), 1);
  EXPECT_EQ(del.DeleteValue(HKEY_LOCAL_MACHINE, kKey, u"V"), 0);  // missing value
  CAF_RegWriteValue write;
  const BYTE b[1] = {9};
  ASSERT_EQ(write.WriteValue(HKEY_LOCAL_MACHINE, kKey, u"V", REG_BINARY, b, 1), 1);
  EXPECT_EQ(del.DeleteValue(HKEY_LOCAL_MACHINE, kKey, u"V"), 1);
  DWORD type = 0;
  Bytes data;
  EXPECT_EQ(Query(kKey, u"V", &type, &data), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(del.DeleteValue(HKEY_LOCAL_MACHINE, kKey, u"V"), 0);
}

TEST_F(RegistryCommandsTest, CopyAssignmentAndReset) {
  CAF_RegCreateKey a;
  a.m_hRootKey = HKEY_CURRENT_USER;
  a.m_strKeyPath = u"p";
  a.m_strClass = u"c";
  a.m_dwOptions = 1;
  a.m_samDesired = 2;
  a.m_SecurityAttributes = SECURITY_ATTRIBUTES{12, nullptr, TRUE};
  a.m_dwDisposition = 2;
  a.m_lResult = 1;
  CAF_RegCreateKey b(a);
  // Comparing the stored bytes checks all serialized fields at once, and the same bytes serve
  // again after the self-assignment and the Reset.
  Bytes expected = StoreBytes([&](CArchive& ar) { a.Serialize(ar); });
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { b.Serialize(ar); }), expected);
  CAF_RegCreateKey& same = b;  // self-assignment, unseen by the compiler's warning
  b = same;
  b.Reset();  // empty in the registry commands
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { b.Serialize(ar); }), expected);

  // A command of another class is not copied from.
  CAF_RegDeleteValue other;
  other.m_strKeyPath = u"elsewhere";
  b.CopyFrom(other);
  EXPECT_EQ(b.m_strKeyPath, u"p");

  CAF_RegDeleteValue d1;
  d1.m_hRootKey = HKEY_LOCAL_MACHINE;
  d1.m_strKeyPath = u"k";
  d1.m_strValueName = u"v";
  d1.m_lResult = 1;
  CAF_RegDeleteValue d2;
  d2 = d1;
  EXPECT_EQ(d2.m_hRootKey, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(d2.m_strValueName, u"v");
  EXPECT_EQ(d2.m_lResult, 1);
}
