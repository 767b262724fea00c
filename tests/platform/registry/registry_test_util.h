// Small helpers shared by the registry tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/winreg.h"

// Creates (or opens) a key and returns its handle; fails the test otherwise.
inline HKEY MustCreate(HKEY root, const char16_t* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(root, path, 0, nullptr, 0, access, nullptr, &key, disposition);
  // An ASSERT cannot be used in a function that returns a value, so after a failure the test runs
  // on with the handle as the call left it.
  EXPECT_EQ(rc, ERROR_SUCCESS);
  return key;
}

// Stores the low byte first whatever the byte order of the machine: 0x01020304 becomes 04 03 02
// 01.
inline LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
  BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                   static_cast<BYTE>(value >> 24)};
  return RegSetValueEx(key, name, 0, REG_DWORD, bytes, 4);
}

// A value of another type or size gives ERROR_INVALID_DATA and leaves *value alone. After other
// errors *value is still overwritten, so callers must check the result first.
inline LONG GetDword(HKEY key, const char16_t* name, DWORD* value) {
  BYTE bytes[4] = {};
  DWORD size = 4, type = 0;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, bytes, &size);
  if (rc == ERROR_SUCCESS && (type != REG_DWORD || size != 4)) return ERROR_INVALID_DATA;
  *value = bytes[0] | (DWORD{bytes[1]} << 8) | (DWORD{bytes[2]} << 16) | (DWORD{bytes[3]} << 24);
  return rc;
}

inline std::vector<std::u16string> SubKeyNames(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Reset for each name, because the call replaces the room in the buffer with the length of the
    // name.
    DWORD length = 256;
    LONG rc = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      // Any other error fails the test, but the names found so far are still returned.
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    names.emplace_back(name, length);
  }
  return names;
}

// Walks the indexes as SubKeyNames does, passing null for type and data so that only the names are
// fetched.
inline std::vector<std::u16string> ValueNames(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD length = 256;
    LONG rc = RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    names.emplace_back(name, length);
  }
  return names;
}
