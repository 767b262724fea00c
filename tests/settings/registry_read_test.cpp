/*
 * Checks RegistryReadValue against values that the tests store themselves under kPath. SetValue
 * writes a value of any type and length, Read runs the call into the fixture's three members, and
 * ExpectFailure checks what a failed call left there. The members start out as junk, so an
 * out-parameter that was written can be told from one left alone.
 */
#include "settings/registry_read.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/temp_state_dir.h"

namespace {

const WCHAR kPath[] = u"Software\\Test\\Read";
// Must differ from null, because a failed read is expected to set the pointer to null. It is only
// compared, never dereferenced or freed.
BYTE* const kSentinel = reinterpret_cast<BYTE*>(static_cast<uintptr_t>(0xdeadbeef));

void SetValue(LPCWSTR name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // An empty vector stores a value that exists but holds no bytes, which is not the same case as a
  // missing value.
  ASSERT_EQ(RegSetValueEx(key, name, 0, type, data.empty() ? nullptr : data.data(),
                          static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

class RegistryRead : public ::testing::Test {
 protected:
  TempStateDir dir_;
  DWORD type_ = 0xdeadbeef;
  BYTE* data_ = kSentinel;
  DWORD size_ = 0xdeadbeef;

  BOOL Read(LPCWSTR path, LPCWSTR name) { return RegistryReadValue(HKEY_LOCAL_MACHINE, path, name, &type_, &data_, &size_); }
  // After a failure the type parameter carries the failure code instead of a registry type.
  void ExpectFailure(DWORD code) {
    EXPECT_EQ(type_, code);
    EXPECT_EQ(data_, nullptr);
    EXPECT_EQ(size_, 0u);
  }
};

TEST_F(RegistryRead, ReadsTypeAndDataIntoACallerOwnedBuffer) {
  const std::vector<BYTE> bytes = {1, 0, 2, 0, 3};
  SetValue(u"Blob", REG_BINARY, bytes);
  ASSERT_TRUE(Read(kPath, u"Blob"));
  EXPECT_EQ(type_, REG_BINARY);
  EXPECT_EQ(size_, bytes.size());
  ASSERT_NE(data_, nullptr);
  EXPECT_EQ(std::memcmp(data_, bytes.data(), bytes.size()), 0);
  std::free(data_);

  // The size out-parameter is optional.
  BYTE* data = nullptr;
  DWORD type = 0;
  ASSERT_TRUE(RegistryReadValue(HKEY_LOCAL_MACHINE, kPath, u"Blob", &type, &data));
  EXPECT_EQ(type, REG_BINARY);
  std::free(data);
}

TEST_F(RegistryRead, FailureCodes) {
  SetValue(u"Empty", REG_DWORD, {});
  SetValue(u"EmptyText", REG_SZ, {});
  struct Case {
    const char* name;
    LPCWSTR path;
    LPCWSTR value;
    DWORD code;
  };
  const Case cases[] = {
      {"missing key", u"Software\\Test\\Missing", u"Blob", REGISTRY_READ_OPEN_FAILED},
      {"missing value", kPath, u"Missing", REGISTRY_READ_QUERY_FAILED},
      {"empty REG_DWORD", kPath, u"Empty", REGISTRY_READ_QUERY_FAILED},
      {"empty REG_SZ", kPath, u"EmptyText", REGISTRY_READ_QUERY_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset, the null and zero left by one case would satisfy the checks of the next.
    type_ = 0xdeadbeef;
    data_ = kSentinel;
    size_ = 0xdeadbeef;
    EXPECT_FALSE(Read(c.path, c.value));
    ExpectFailure(c.code);
  }
}

TEST_F(RegistryRead, SuccessAfterFailureResetsBoth) {
  SetValue(u"Number", REG_DWORD, {42, 0, 0, 0});
  EXPECT_FALSE(Read(kPath, u"Missing"));
  ExpectFailure(REGISTRY_READ_QUERY_FAILED);
  ASSERT_TRUE(Read(kPath, u"Number"));
  EXPECT_EQ(type_, REG_DWORD);
  ASSERT_NE(data_, nullptr);
  EXPECT_EQ(data_[0], 42);
  std::free(data_);
  // The pointer dangles after the free. The sentinel makes the next check prove that the failing
  // call itself wrote null.
  data_ = kSentinel;
  EXPECT_FALSE(Read(u"Software\\Test\\Missing", u"Number"));
  ExpectFailure(REGISTRY_READ_OPEN_FAILED);
}

}  // namespace
