// The registry functions as callers see them: dispositions, result codes,
// access masks, types and sizes, names, enumeration, deletion.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <thread>

#include "platform/registry/reg_batch.h"
#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "tests/platform/registry/registry_test_util.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Runs each test against a registry of its own: GoogleTest builds a new fixture per test, and dir_
// supplies the state directory in which registry.db is kept. The tests rely on starting from an
// empty store, since several compare the complete list of subkeys or values. Most go through the
// public functions with raw handles, so a handle has to be closed by the test that opened it.
class RegistryApi : public ::testing::Test {
 protected:
  TempStateDir dir_;
};

TEST_F(RegistryApi, CreateReportsCreatedThenOpened) {
  // A value that is neither of the two dispositions, so the check below passes only if the call
  // really wrote its answer.
  DWORD disposition = 0xdeadbeef;
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Veltrona\\kalVNCSrv", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, DWORD{REG_CREATED_NEW_KEY});
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Reset, because the first call's result would otherwise still be there if the second call left
  // it untouched.
  disposition = 0xdeadbeef;
  key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Veltrona\\kalVNCSrv", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, DWORD{REG_OPENED_EXISTING_KEY});
  RegCloseKey(key);

  // The keys on the way were made too.
  disposition = 0xdeadbeef;
  key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Veltrona", KEY_READ, &disposition);
  EXPECT_EQ(disposition, DWORD{REG_OPENED_EXISTING_KEY});
  RegCloseKey(key);

  // Without a disposition pointer, and relative to an open key.
  HKEY parent = MustCreate(HKEY_LOCAL_MACHINE, u"Software");
  HKEY child = nullptr;
  ASSERT_EQ(RegCreateKeyEx(parent, u"Other", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr), ERROR_SUCCESS);
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST_F(RegistryApi, OpenFindsOnlyExistingKeys) {
  // Starts out non-null so that the null check after the failed open proves that the call cleared
  // it.
  HKEY key = reinterpret_cast<HKEY>(0x1);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // Only the key's existence matters here. It outlasts its handle, which is why the handle can be
  // closed at once.
  RegCloseKey(MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Present"));
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Present", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // Roots are separate trees.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"Software\\Present", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Present", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // An empty or missing sub-key opens the key itself.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
  // The root's only child is Software, which shows that the handle stands for the root itself and
  // that the failed opens left no key at this level.
  EXPECT_EQ(SubKeyNames(key), std::vector<std::u16string>{u"Software"});
  RegCloseKey(key);
}

// Paths are followed several names at a time; every depth must find its own
// key, and a path that stops part-way must stop at the right key.
TEST_F(RegistryApi, PathsOfEveryDepthFindTheirKey) {
  // Ten levels use each decimal digit once, as d % 10 gives 1 to 9 and then 0. No two levels share
  // a name, so a lookup that ends at the wrong level cannot pass unnoticed.
  constexpr int kDepth = 10;
  std::vector<std::u16string> prefixes;  // "Software\\K1", "Software\\K1\\k2", ...
  std::u16string path = u"Software";
  for (int d = 1; d <= kDepth; ++d) {
    // Odd depths get a capital K and even ones a small k: d = 1 appends "\\K1", d = 2 appends
    // "\\k2" and d = 10 appends "\\k0".
    path += (d % 2 ? u"\\K" : u"\\k") + std::u16string(1, static_cast<char16_t>(u'0' + d % 10));
    prefixes.push_back(path);
  }
  // Creating the deepest key alone must make the nine above it. The next loop then labels each
  // level with its own depth, and the later lookups compare that label.
  RegCloseKey(MustCreate(HKEY_LOCAL_MACHINE, prefixes.back().c_str()));
  for (int d = 1; d <= kDepth; ++d) {
    HKEY key = MustCreate(HKEY_LOCAL_MACHINE, prefixes[d - 1].c_str());
    ASSERT_EQ(SetDword(key, u"Depth", static_cast<DWORD>(d)), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Base for the relative opens below. They skip the first 9 characters of the path, the 8 of
  // "Software" and one backslash, so that what is left starts at the first K name.
  HKEY software = MustCreate(HKEY_LOCAL_MACHINE, u"Software", KEY_READ);
  for (int d = 1; d <= kDepth; ++d) {
    SCOPED_TRACE(d);
    std::u16string upper = prefixes[d - 1];
    // Swaps the case of the k names only, turning "Software\\K1\\k2" into "Software\\k1\\K2". The
    // result is not all upper case; it just differs from the stored spelling at each level below
    // Software.
    for (char16_t& c : upper) c = (c == u'k') ? u'K' : (c == u'K' ? u'k' : c);
    HKEY key = nullptr;
    DWORD depth = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, upper.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, u"Depth", &depth), ERROR_SUCCESS);
    EXPECT_EQ(depth, static_cast<DWORD>(d));
    RegCloseKey(key);
    // The same key relative to an open key below the root.
    ASSERT_EQ(RegOpenKeyEx(software, upper.c_str() + 9, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, u"Depth", &depth), ERROR_SUCCESS);
    EXPECT_EQ(depth, static_cast<DWORD>(d));
    RegCloseKey(key);
    // Two names are missing, not one, so the walk stops before the last name. It must report that
    // and not settle for the deepest key it did find.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, (upper + u"\\Missing\\Deeper").c_str(), 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // Creating below it makes exactly the missing keys, under this key.
    DWORD disposition = 0;
    // The disposition speaks for the last key of the path, Leaf. That New was made on the way, and
    // under the right parent, is checked next by opening it through the original spelling.
    RegCloseKey(MustCreate(HKEY_LOCAL_MACHINE, (upper + u"\\New\\Leaf").c_str(), KEY_ALL_ACCESS, &disposition));
    EXPECT_EQ(disposition, DWORD{REG_CREATED_NEW_KEY});
    key = MustCreate(HKEY_LOCAL_MACHINE, (prefixes[d - 1] + u"\\New").c_str(), KEY_READ, &disposition);
    EXPECT_EQ(disposition, DWORD{REG_OPENED_EXISTING_KEY});
    // New must hold Leaf and nothing else. A Leaf made one level too high or too low would be
    // missing from this list.
    EXPECT_EQ(SubKeyNames(key), std::vector<std::u16string>{u"Leaf"});
    RegCloseKey(key);
  }
  RegCloseKey(software);
}

// An empty name at the start or in the middle of a path is an error, while a single backslash at
// the end is ignored. The closing list of Software's children shows that the doubled backslash
// left no key with an empty name beside Veltrona.
TEST_F(RegistryApi, MalformedPathsAreRefused) {
  HKEY key = nullptr;
  struct Case {
    const char16_t* path;
    LONG expected;
  } cases[] = {
      {u"\\Software", ERROR_BAD_PATHNAME},
      {u"Software\\\\Veltrona", ERROR_BAD_PATHNAME},
      {u"Software\\Veltrona\\", ERROR_SUCCESS},  // one trailing backslash is fine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::u16string(c.path)));
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              c.expected);
    // Only a successful create hands out a handle that needs closing.
    if (c.expected == ERROR_SUCCESS) RegCloseKey(key);
  }
  EXPECT_EQ(SubKeyNames(MustCreate(HKEY_LOCAL_MACHINE, u"Software")), std::vector<std::u16string>{u"Veltrona"});
}

// Checks both sides of each length limit: 255 characters pass and 256 fail for one key name, 16383
// pass and 16384 fail for a value name. The key limit applies to each name in a path, not to the
// path as a whole.
TEST_F(RegistryApi, NamesTheDeviceRefusesAreInvalidParameters) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Names");
  const std::u16string longest(255, u'k');
  const std::u16string tooLong(256, u'k');
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyEx(key, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_INVALID_PARAMETER);
  // The first name is fine and the second is too long. The call must fail as a whole, without
  // leaving A behind.
  EXPECT_EQ(RegCreateKeyEx(key, (u"A\\" + tooLong).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_INVALID_PARAMETER);
  ASSERT_EQ(RegCreateKeyEx(key, longest.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(sub);
  // Lists exactly one subkey, so neither refused call created anything, not even the valid first
  // part of "A\\...".
  EXPECT_EQ(SubKeyNames(key), std::vector<std::u16string>{longest});

  const std::u16string longestValue(16383, u'v');
  const std::u16string tooLongValue(16384, u'v');
  EXPECT_EQ(SetDword(key, tooLongValue.c_str(), 1), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(SetDword(key, longestValue.c_str(), 1), ERROR_SUCCESS);
  // What was written can be enumerated again with a buffer of the longest name.
  std::vector<WCHAR> name(16384);
  // On input the length counts the terminator, 16383 + 1 = 16384. On success it comes back without
  // it, as 16383.
  DWORD length = 16384;
  EXPECT_EQ(RegEnumValue(key, 0, name.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(length, 16383u);
  // Index 1 is past the end because the value with the overlong name was never stored.
  EXPECT_EQ(RegEnumValue(key, 1, name.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

// Three blocks cover a batch that commits, one that is dropped after a failed write, and one that
// cannot begin. The braces matter: a batch ends when its object leaves scope, and without a Commit
// its changes are discarded.
TEST_F(RegistryApi, ABatchReachesTheStoreWholeOrNotAtAll) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Batch");
  {
    RegBatch batch;
    ASSERT_EQ(batch.status(), ERROR_SUCCESS);
    // Ordinary calls join the open batch by themselves; the batch object is not passed to them.
    EXPECT_EQ(SetDword(key, u"A", 1), ERROR_SUCCESS);
    RegCloseKey(MustCreate(key, u"Sub"));
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);  // syncs what is committed; the batch goes on
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  DWORD v = 0;
  EXPECT_EQ(GetDword(key, u"A", &v), ERROR_SUCCESS);
  EXPECT_EQ(SubKeyNames(key), std::vector<std::u16string>{u"Sub"});

  {
    // No Commit follows in this block, so the changes that were accepted must vanish along with
    // the one that was refused.
    RegBatch batch;
    ASSERT_EQ(batch.status(), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, u"B", 2), ERROR_SUCCESS);
    // The batch's own begin, then one write; the next write finds the store locked.
    platform_test::FailRegistryWritesAfter(1);
    EXPECT_EQ(SetDword(key, u"C", 3), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, u"D", 4), ERROR_LOCK_VIOLATION);
    // Lifts the write limit again, so that what follows is decided by the batch and not by the
    // simulated lock.
    platform_test::FailRegistryWritesAfter(-1);
    EXPECT_EQ(GetDword(key, u"C", &v), ERROR_SUCCESS);  // the batch sees its own changes
  }
  // B was accepted before the limit was set and C under it, yet both are gone. Only A from the
  // committed batch remains.
  EXPECT_EQ(ValueNames(key), std::vector<std::u16string>{u"A"});

  // A batch that cannot begin holds nothing, and the registry works on without it.
  platform_test::FailRegistryWritesAfter(0);
  {
    RegBatch batch;
    EXPECT_EQ(batch.status(), ERROR_LOCK_VIOLATION);
    // There is nothing to commit, and the code differs from status() so that a caller can tell a
    // misuse from the reason the batch did not start.
    EXPECT_EQ(batch.Commit(), ERROR_INVALID_PARAMETER);
  }
  platform_test::FailRegistryWritesAfter(-1);
  // A failed begin must not leave a state behind in which later single writes are refused or wait
  // for a commit.
  EXPECT_EQ(SetDword(key, u"E", 5), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Opens the same key with one access mask per row, tries one operation and compares the result
// code. The rights are fixed when the handle is opened and checked at each call. After a row the
// key is restored, so the rows do not depend on each other's effects.
TEST_F(RegistryApi, AccessMasksAreEnforced) {
  HKEY setup = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Masks");
  ASSERT_EQ(SetDword(setup, u"V", 7), ERROR_SUCCESS);
  RegCloseKey(MustCreate(setup, u"Sub"));
  RegCloseKey(setup);

  enum Op { kQuery, kSet, kDeleteValue, kEnumKeys, kEnumValues, kInfo, kCreateNew, kDeleteKey };
  // Indexed by Op, so the order must follow the enumerators. The names appear only in failure
  // messages.
  const char* opNames[] = {"query", "set", "delete value", "enum keys", "enum values", "info", "create", "delete key"};
  // The rows for KEY_SET_VALUE and KEY_QUERY_VALUE single out one right each. KEY_WRITE both sets
  // values and creates subkeys, whereas KEY_SET_VALUE alone sets and deletes values but may not
  // create; KEY_QUERY_VALUE reads a value but may not list subkeys.
  struct Case {
    REGSAM access;
    Op op;
    LONG expected;
  } cases[] = {
      {KEY_READ, kQuery, ERROR_SUCCESS},          {KEY_READ, kEnumKeys, ERROR_SUCCESS},
      {KEY_READ, kEnumValues, ERROR_SUCCESS},     {KEY_READ, kInfo, ERROR_SUCCESS},
      {KEY_READ, kSet, ERROR_ACCESS_DENIED},      {KEY_READ, kDeleteValue, ERROR_ACCESS_DENIED},
      {KEY_READ, kCreateNew, ERROR_ACCESS_DENIED}, {KEY_READ, kDeleteKey, ERROR_ACCESS_DENIED},
      {KEY_WRITE, kSet, ERROR_SUCCESS},           {KEY_WRITE, kCreateNew, ERROR_SUCCESS},
      {KEY_WRITE, kQuery, ERROR_ACCESS_DENIED},   {KEY_WRITE, kEnumKeys, ERROR_ACCESS_DENIED},
      {KEY_WRITE, kEnumValues, ERROR_ACCESS_DENIED},
      {KEY_SET_VALUE, kSet, ERROR_SUCCESS},       {KEY_SET_VALUE, kDeleteValue, ERROR_SUCCESS},
      {KEY_SET_VALUE, kQuery, ERROR_ACCESS_DENIED}, {KEY_SET_VALUE, kCreateNew, ERROR_ACCESS_DENIED},
      {KEY_QUERY_VALUE, kQuery, ERROR_SUCCESS},   {KEY_QUERY_VALUE, kEnumKeys, ERROR_ACCESS_DENIED},
      {KEY_ALL_ACCESS, kDeleteKey, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "access 0x" << std::hex << c.access << " " << opNames[c.op]);
    HKEY key = nullptr;
    // The open succeeds for every mask in the table. A refusal is expected from the operation, not
    // from here.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Masks", 0, c.access, &key), ERROR_SUCCESS);
    BYTE data[16];
    DWORD size = sizeof data;
    WCHAR name[64];
    // Counts characters, not bytes, and includes room for the terminator.
    DWORD length = 64;
    HKEY sub = nullptr;
    LONG rc = 0;
    switch (c.op) {
      case kQuery: rc = RegQueryValueEx(key, u"V", nullptr, nullptr, data, &size); break;
      case kSet: rc = SetDword(key, u"V", 8); break;
      case kDeleteValue: rc = RegDeleteValue(key, u"V"); break;
      case kEnumKeys: rc = RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr); break;
      case kEnumValues: rc = RegEnumValue(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr); break;
      case kInfo:
        // Each output is optional. With all of them null, the call still has to check the handle's
        // rights, which is all this row needs.
        rc = RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
        break;
      case kCreateNew:
        rc = RegCreateKeyEx(key, u"New", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr);
        if (rc == ERROR_SUCCESS) {
          RegCloseKey(sub);
          // Removed through the root, so that the rights of the handle under test play no part. If
          // New stayed, the later KEY_SET_VALUE row would merely open an existing key, which needs
          // no create right, and its expected ERROR_ACCESS_DENIED would not come.
          RegDeleteKey(HKEY_LOCAL_MACHINE, u"Software\\Masks\\New");
        }
        break;
      case kDeleteKey: rc = RegDeleteKey(key, u"Sub"); break;
    }
    EXPECT_EQ(rc, c.expected);
    RegCloseKey(key);
    // Put back what a successful write took away.
    HKEY fix = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Masks");
    // Runs after each row, whether or not it changed anything. The delete rows remove V or Sub,
    // and the query and enumeration rows need both to exist.
    SetDword(fix, u"V", 7);
    RegCloseKey(MustCreate(fix, u"Sub"));
    RegCloseKey(fix);
  }
  // A denied write changed nothing.
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Masks", KEY_READ);
  DWORD v = 0;
  EXPECT_EQ(GetDword(key, u"V", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 7u);
  // Opening an existing key needs no create right on the parent.
  HKEY readOnlyParent = MustCreate(HKEY_LOCAL_MACHINE, u"Software", KEY_READ);
  // Goes through a create call on a parent without the create right. It works only because Masks
  // already exists.
  HKEY existing = MustCreate(readOnlyParent, u"Masks", KEY_READ);
  RegCloseKey(existing);
  RegCloseKey(readOnlyParent);
  RegCloseKey(key);
}

// Tries a closed handle, a null one and two numbers that no call handed out. All must give
// ERROR_INVALID_HANDLE, ahead of any complaint about the name: neither the value V nor the key X
// exists.
TEST_F(RegistryApi, UnknownAndClosedHandlesAreInvalid) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\H");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  DWORD v = 0;
  HKEY out = nullptr;
  for (HKEY bad : {key, static_cast<HKEY>(nullptr), reinterpret_cast<HKEY>(uintptr_t{0x12345678}),
                   reinterpret_cast<HKEY>(uintptr_t{0x80000010u})}) {
    SCOPED_TRACE(::testing::Message() << "handle " << bad);
    EXPECT_EQ(GetDword(bad, u"V", &v), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(bad, u"V", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(bad, u"X", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyEx(bad, u"X", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(bad, u"X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegFlushKey(bad), ERROR_INVALID_HANDLE);
    // For the first handle this is a second close, which is reported and not silently accepted.
    EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
  }
  // Roots are predefined: closing one is harmless and it stays usable.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\H", 0, KEY_READ, &out), ERROR_SUCCESS);
  RegCloseKey(out);
}

// Type and data are stored as given, without interpretation. A string keeps or lacks its
// terminator as written, a REG_DWORD may be empty, and a type number without a name comes back
// unchanged.
TEST_F(RegistryApi, TypesAndSizesComeBackExactly) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Types");
  // Sizes are in bytes. "Sz" holds two characters and a terminator of two bytes each, 6 in all,
  // and "SzNoTerminator" must stay at 4 and not be completed to 6.
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
      {u"Sz", REG_SZ, {'a', 0, 'b', 0, 0, 0}},
      {u"SzNoTerminator", REG_SZ, {'a', 0, 'b', 0}},
      {u"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {u"Password", REG_BINARY, {0x00, 0xFF, 0x10, 0x80, 0x7E, 0x01, 0x02, 0x00}},
      {u"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"Multi", REG_MULTI_SZ, {'x', 0, 0, 0, 'y', 0, 0, 0, 0, 0}},
      {u"Expand", REG_EXPAND_SZ, {'%', 0, 'P', 0, '%', 0, 0, 0}},
      {u"None", REG_NONE, {}},
      {u"EmptyDword", REG_DWORD, {}},
      {u"OddType", 0x12345678u, {9}},
      {u"", REG_SZ, {'d', 0, 0, 0}},  // the key's default value
  };
  // All values are written before the first is read, so one that overwrote another would show up
  // in the second loop.
  for (const Case& c : cases) ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::u16string(c.name)));
    DWORD type = 0xdeadbeef, size = 0xdeadbeef;
    // A null buffer with a size pointer asks for the size and type only and counts as success.
    // Both variables start from values that match no case.
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    // Exact buffer plus a guard byte that must survive.
    std::vector<BYTE> buffer(c.data.size() + 1, 0xCC);
    size = static_cast<DWORD>(c.data.size());
    type = 0;
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.data.size());
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + size), c.data);
    EXPECT_EQ(buffer.back(), 0xCC);
  }
  // A null name is the default value too.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // The four bytes stored under the empty name above: 'd' and a terminator, two bytes each.
  EXPECT_EQ(size, 4u);
  RegCloseKey(key);
}

// A buffer that is too small must not receive part of the data. The caller gets the needed size
// and the type, and can retry with a larger buffer.
TEST_F(RegistryApi, ShortBufferGivesMoreDataWithTheSize) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Short");
  const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(RegSetValueEx(key, u"Password", 0, REG_BINARY, eight, 8), ERROR_SUCCESS);
  // 0 with a real buffer is a short buffer, unlike a null buffer, which only asks for the size. 7
  // is one byte short of the 8 stored.
  for (DWORD given : {0u, 1u, 7u}) {
    SCOPED_TRACE(given);
    BYTE buffer[8];
    std::memset(buffer, 0xCC, sizeof buffer);
    DWORD type = 0, size = given;
    EXPECT_EQ(RegQueryValueEx(key, u"Password", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, DWORD{REG_BINARY});
    for (BYTE b : buffer) EXPECT_EQ(b, 0xCC);  // nothing written on failure
  }
  // A buffer without a size is a caller error; a missing value is not found.
  BYTE buffer[8];
  EXPECT_EQ(RegQueryValueEx(key, u"Password", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
  DWORD size = 8;
  EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  // Enumeration reports the same way.
  WCHAR name[32];
  DWORD length = 32;
  // The name fits in 32 characters, so the failure comes from the data alone: 3 bytes offered, 8
  // needed.
  size = 3;
  EXPECT_EQ(RegEnumValue(key, 0, name, &length, nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  length = 8;  // "Password" needs 9 with its terminator
  // Now the data fits exactly and only the name buffer is one character short. The same code
  // covers both, so a caller cannot tell from it alone which buffer to enlarge.
  size = 8;
  EXPECT_EQ(RegEnumValue(key, 0, name, &length, nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
  RegCloseKey(key);
}

TEST_F(RegistryApi, ZeroByteValueIsStoredAndReadBack) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Zero");
  // A null pointer is accepted because the size is 0. The type stays REG_DWORD although no four
  // bytes are there, and the value exists, which sets it apart from a missing one.
  ASSERT_EQ(RegSetValueEx(key, u"Empty", 0, REG_DWORD, nullptr, 0), ERROR_SUCCESS);
  DWORD type = 0, size = 99;
  ASSERT_EQ(RegQueryValueEx(key, u"Empty", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD{REG_DWORD});
  EXPECT_EQ(size, 0u);
  BYTE buffer[4] = {0xCC, 0xCC, 0xCC, 0xCC};
  // Offers more room than needed. The size must drop from 4 to 0, and the buffer must stay as it
  // was.
  size = 4;
  ASSERT_EQ(RegQueryValueEx(key, u"Empty", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(buffer[0], 0xCC);
  // A null pointer with a non-zero size is refused.
  EXPECT_EQ(RegSetValueEx(key, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

// Lookups ignore case for keys and values, beyond ASCII too: "äRGER" must find "Ärger". If only A
// to Z were folded, the second create would make a new key and report that.
TEST_F(RegistryApi, NamesIgnoreCaseButKeepTheirFirstSpelling) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\MixedCase\\Ärger");
  ASSERT_EQ(SetDword(key, u"InputsEnabled", 1), ERROR_SUCCESS);
  RegCloseKey(key);

  DWORD disposition = 0;
  key = MustCreate(HKEY_LOCAL_MACHINE, u"SOFTWARE\\mixedcase\\äRGER", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, DWORD{REG_OPENED_EXISTING_KEY});
  DWORD v = 0;
  EXPECT_EQ(GetDword(key, u"inputsenabled", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  // Another spelling updates the existing value. It must neither add a second one nor change the
  // stored name to capitals.
  ASSERT_EQ(SetDword(key, u"INPUTSENABLED", 0), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), std::vector<std::u16string>{u"InputsEnabled"});
  EXPECT_EQ(GetDword(key, u"InputsEnabled", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 0u);
  RegCloseKey(key);
  // Opening by another spelling leaves the stored one alone; the list taken from Software below
  // still says "MixedCase".
  key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\MIXEDCASE");
  EXPECT_EQ(SubKeyNames(key), std::vector<std::u16string>{u"Ärger"});
  RegCloseKey(key);
  key = MustCreate(HKEY_LOCAL_MACHINE, u"Software");
  EXPECT_EQ(SubKeyNames(key), std::vector<std::u16string>{u"MixedCase"});
  RegCloseKey(key);
}

TEST_F(RegistryApi, EnumerationOrder) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Order");
  // Created out of order on purpose. A plain comparison of character codes would put Delta and
  // Gamma before alpha and beta, because capitals have lower codes.
  for (const char16_t* sub : {u"beta", u"Gamma", u"alpha", u"Delta"}) RegCloseKey(MustCreate(key, sub));
  // Subkeys come sorted without regard to case.
  EXPECT_EQ(SubKeyNames(key), (std::vector<std::u16string>{u"alpha", u"beta", u"Delta", u"Gamma"}));
  // Values come in the order they were first written; a rewrite keeps its place.
  for (const char16_t* name : {u"Zeta", u"alpha", u"Mu"}) ASSERT_EQ(SetDword(key, name, 1), ERROR_SUCCESS);
  // A rewrite under another spelling: alpha must stay second and not move behind Mu.
  ASSERT_EQ(SetDword(key, u"ALPHA", 2), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"Zeta", u"alpha", u"Mu"}));
  // The remaining values keep their order and move up, so alpha is now at index 0. Code that
  // deletes while it enumerates has to allow for this shift.
  ASSERT_EQ(RegDeleteValue(key, u"zeta"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"alpha", u"Mu"}));

  // Short name buffer, then the class and time of a subkey.
  WCHAR name[8];
  DWORD length = 5;  // "alpha" needs 6
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  length = 6;
  FILETIME written{};
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, &written), ERROR_SUCCESS);
  // 6 went in with the terminator counted, 5 comes out without it.
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(std::u16string(name), u"alpha");
  // FILETIME counts steps of 100 ns from 1601, and its high half becomes non-zero after about
  // seven minutes. Any present-day time passes, and a time that was never filled in fails.
  EXPECT_NE(written.dwHighDateTime, 0u);
  // Four subkeys have the indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(RegEnumKeyEx(key, 4, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryApi, QueryInfoKeyCountsAndMeasures) {
  // An array and not a literal, because the class parameter is not const.
  WCHAR className[] = u"MyClass";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Info", 0, className, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(className), u"MyClass");  // handed back unchanged
  RegCloseKey(MustCreate(key, u"Short"));
  RegCloseKey(MustCreate(key, u"LongerName"));
  const BYTE bytes[10] = {};
  // The longer data goes with the shorter name, 10 bytes under "A" and 3 under "Abcdef". The two
  // maxima must therefore be found separately: 6 for the name and 10 for the data.
  RegSetValueEx(key, u"A", 0, REG_BINARY, bytes, 10);
  RegSetValueEx(key, u"Abcdef", 0, REG_BINARY, bytes, 3);
  WCHAR cls[16];
  // maxClass starts at 9 because 0 is the expected answer, and a start at 0 would hide a call that
  // never wrote it.
  DWORD clsLength = 16, subKeys = 0, maxSub = 0, maxClass = 9, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKey(key, cls, &clsLength, nullptr, &subKeys, &maxSub, &maxClass, &values, &maxName, &maxData,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(cls), u"MyClass");
  EXPECT_EQ(clsLength, 7u);
  EXPECT_EQ(subKeys, 2u);
  // Lengths of names leave out the terminator: "LongerName" counts as 10.
  EXPECT_EQ(maxSub, 10u);
  // Measures the classes of the subkeys, so the key's own "MyClass" does not count here.
  EXPECT_EQ(maxClass, 0u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxName, 6u);
  EXPECT_EQ(maxData, 10u);
  RegCloseKey(key);
}

TEST_F(RegistryApi, DeleteKeyTakesTheTreeAndStaleHandlesSayDeleted) {
  // A handle two levels below the key to be deleted, kept open across the deletion.
  HKEY deep = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Tree\\A\\B");
  ASSERT_EQ(SetDword(deep, u"V", 1), ERROR_SUCCESS);
  HKEY sibling = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Keep");
  ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"software\\tree"), ERROR_SUCCESS);

  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Tree", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
  DWORD v = 0;
  EXPECT_EQ(GetDword(deep, u"V", &v), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(deep, u"V", 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyEx(deep, u"C", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyEx(deep, u"", 0, KEY_READ, &out), ERROR_KEY_DELETED);
  // C never existed, but the deleted parent is reported ahead of the missing child.
  EXPECT_EQ(RegOpenKeyEx(deep, u"C", 0, KEY_READ, &out), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValue(deep, u"V"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKey(deep, u"C"), ERROR_KEY_DELETED);
  // Re-creating the same path does not revive the old handle.
  RegCloseKey(MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Tree\\A\\B"));
  // A handle stands for the one key it was opened on and not for a path, so a write through it
  // must not land in the new key of the same name.
  EXPECT_EQ(SetDword(deep, u"V", 3), ERROR_KEY_DELETED);
  // Closing is the one call that still succeeds on such a handle, so callers can release it as
  // usual.
  EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);

  EXPECT_EQ(SetDword(sibling, u"V", 1), ERROR_SUCCESS);
  RegCloseKey(sibling);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Software\\Nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);  // a root stays
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryApi, DeleteValueOfMissingValueOrKey) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Del");
  EXPECT_EQ(RegDeleteValue(key, u"Nope"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetDword(key, u"Yes", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, u"YES"), ERROR_SUCCESS);
  // A delete that finds nothing leaves the key as it was, its last-write time included.
  FILETIME before{}, after{};
  // Asks for nothing but the last-write time, the final argument of RegQueryInfoKey.
  auto written = [key](FILETIME* time) {
    return RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, time);
  };
  ASSERT_EQ(written(&before), ERROR_SUCCESS);
  // Yes was already removed above, under its capital spelling, so this delete finds nothing and
  // must not count as a change.
  EXPECT_EQ(RegDeleteValue(key, u"Yes"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(written(&after), ERROR_SUCCESS);
  EXPECT_EQ(before.dwHighDateTime, after.dwHighDateTime);
  EXPECT_EQ(before.dwLowDateTime, after.dwLowDateTime);
  RegCloseKey(key);
}

TEST_F(RegistryApi, ValuesPersistInAnOwnerOnlyFile) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Veltrona\\kalVNCSrv");
  ASSERT_EQ(SetDword(key, u"DebugLevel", 10), ERROR_SUCCESS);
  ASSERT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  // Stands in for the end of a process. No call reopens the store explicitly; the next registry
  // call has to do it and find the value in the file.
  platform_test::CloseRegistry();
  // The process's handles ended with it.
  DWORD v = 0;
  EXPECT_EQ(GetDword(key, u"DebugLevel", &v), ERROR_INVALID_HANDLE);

  key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Veltrona\\kalVNCSrv", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, u"DebugLevel", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 10u);
  RegCloseKey(key);

  struct stat st;
  ASSERT_EQ(stat((dir_.path() + "/registry.db").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(RegistryDatabasePath(), dir_.path() + "/registry.db");
}

TEST_F(RegistryApi, ThreadsShareTheStoreSafely) {
  // Opens and closes the key in each round, so the two threads also race to create it and to use
  // the handle table. Failures are counted and not asserted here; each thread has its own counter,
  // which needs no lock because it is read only after join.
  auto writer = [](char16_t prefix, LONG* failures) {
    for (int i = 0; i < 100; ++i) {
      HKEY key = nullptr;
      if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Threads", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                         nullptr) != ERROR_SUCCESS) {
        ++*failures;
        continue;
      }
      // Prefix and two digits, such as "A07" for i = 7 and "B42" for i = 42, so the threads never
      // write the same name.
      std::u16string name(1, prefix);
      name += static_cast<char16_t>(u'0' + i / 10);
      name += static_cast<char16_t>(u'0' + i % 10);
      if (SetDword(key, name.c_str(), i) != ERROR_SUCCESS) ++*failures;
      RegCloseKey(key);
    }
  };
  LONG failuresA = 0, failuresB = 0;
  std::thread a(writer, u'A', &failuresA);
  std::thread b(writer, u'B', &failuresB);
  a.join();
  b.join();
  EXPECT_EQ(failuresA + failuresB, 0);
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Threads", KEY_READ);
  // Two threads with 100 distinct names each. A lost write would make the count smaller even if no
  // call had reported an error.
  EXPECT_EQ(ValueNames(key).size(), 200u);
  RegCloseKey(key);
}

}  // namespace
