/*
 * Tests the settings record's defaults, its loading from the registry, its accessors and its
 * password fields. SetServerValue plants raw bytes under the server key, Load takes them into a
 * CVncServerSettings, and ValuesOf gathers the seven numbers into one Values that is compared
 * whole. Passwords are checked separately through HoldsPlaceholder, since Load leaves those fields
 * alone.
 */
#include "settings/vnc_server_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/registry/winreg.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Type and bytes are stored as given, with no check that they match, which is what lets a test
// plant malformed values. A second call with the same name replaces the first value.
void SetServerValue(LPCWSTR name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kVncServerKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, type, data.empty() ? nullptr : data.data(),
                          static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Lowest byte first, as a REG_DWORD is stored: -7 is 0xFFFFFFF9 and becomes F9 FF FF FF.
std::vector<BYTE> Dword(DWORD v) {
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
          static_cast<BYTE>(v >> 24)};
}

// The order of the fields is the order used by ValuesOf and by every braced list in these tests,
// so a reordering has to be made in all of them.
struct Values {
  DWORD http, files, inputs, priority;
  LONG time;
  DWORD mode, level;
  bool operator==(const Values&) const = default;
};

Values ValuesOf(const CVncServerSettings& s) {
  return {s.GetEnableHTTPDaemon(), s.GetEnableFileTransfers(), s.GetInputsEnabled(),
          s.GetLocalInputsPriority(), s.GetLocalInputsPriorityTime(), s.GetDebugMode(), s.GetDebugLevel()};
}

// gtest finds this by its name and argument type, and prints the fields instead of raw bytes when
// a comparison fails.
void PrintTo(const Values& v, std::ostream* os) {
  *os << "{" << v.http << ", " << v.files << ", " << v.inputs << ", " << v.priority << ", " << v.time
      << ", " << v.mode << ", " << v.level << "}";
}

const Values kDefaults = {1, 0, 1, 0, 3, 2, 2};

// Compares nine bytes, the eight tildes and the terminator, so a field with anything after the
// tildes does not count.
bool HoldsPlaceholder(const char* field) { return std::memcmp(field, "~~~~~~~~\0", 9) == 0; }

class VncServerSettings : public ::testing::Test {
 protected:
  TempStateDir dir_;
};

TEST_F(VncServerSettings, WithoutKeyLoadKeepsDefaultsAndPlaceholders) {
  CVncServerSettings settings;
  EXPECT_EQ(ValuesOf(settings), kDefaults);
  // A missing key is no error: Load returns true and changes nothing.
  EXPECT_TRUE(settings.Load());
  EXPECT_EQ(ValuesOf(settings), kDefaults);
  EXPECT_TRUE(HoldsPlaceholder(settings.GetPasswordField()));
  EXPECT_TRUE(HoldsPlaceholder(settings.GetPasswordViewOnlyField()));
  EXPECT_TRUE(settings.IsKindOf(RUNTIME_CLASS(CVncServerSettings)));
}

TEST_F(VncServerSettings, LoadReadsEverySevenValue) {
  SetServerValue(u"EnableHTTPDaemon", REG_DWORD, Dword(0));
  SetServerValue(u"EnableFileTransfers", REG_DWORD, Dword(1));
  SetServerValue(u"InputsEnabled", REG_DWORD, Dword(0));
  SetServerValue(u"LocalInputsPriority", REG_DWORD, Dword(1));
  SetServerValue(u"LocalInputsPriorityTime", REG_DWORD, Dword(static_cast<DWORD>(-7)));
  SetServerValue(u"DebugMode", REG_DWORD, Dword(0));
  SetServerValue(u"DebugLevel", REG_DWORD, Dword(10));
  // Passwords are never loaded, even when stored.
  SetServerValue(u"Password", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8});
  CVncServerSettings settings;
  settings.Load();
  EXPECT_EQ(ValuesOf(settings), (Values{0, 1, 0, 1, -7, 0, 10}));
  EXPECT_TRUE(HoldsPlaceholder(settings.GetPasswordField()));
}

// Anything but a REG_DWORD of at least 4 bytes leaves the default.
TEST_F(VncServerSettings, MalformedValuesKeepTheDefault) {
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
    DWORD expected;
  };
  const Case cases[] = {
      {"REG_SZ holding digits", REG_SZ, {'7', 0, 0, 0}, 3},
      {"REG_DWORD of 0 bytes", REG_DWORD, {}, 3},
      {"REG_DWORD of 2 bytes", REG_DWORD, {9, 0}, 3},
      {"REG_DWORD of 3 bytes", REG_DWORD, {9, 0, 0}, 3},
      {"REG_BINARY of 4 bytes", REG_BINARY, Dword(9), 3},
      {"REG_DWORD of 8 bytes: its first 4", REG_DWORD, {9, 0, 0, 0, 1, 1, 1, 1}, 9},
      {"REG_DWORD", REG_DWORD, Dword(60), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetServerValue(u"LocalInputsPriorityTime", c.type, c.data);
    // A new record each round starts again from the default of 3, so the 9 loaded by one case
    // cannot leak into the next.
    CVncServerSettings settings;
    settings.Load();
    EXPECT_EQ(static_cast<DWORD>(settings.GetLocalInputsPriorityTime()), c.expected);
    // An expected 3 doubles as the mark for an unusable value, so no readable case may use 3. For
    // those cases ReadDword must return the caller's fallback, which differs from the record's
    // default to show which of the two was used.
    EXPECT_EQ(settings.ReadDword(u"LocalInputsPriorityTime", 0xDEADBEEF),
              c.expected == 3 ? 0xDEADBEEF : c.expected);
  }
}

TEST_F(VncServerSettings, AccessorsStoreValuesUnchecked) {
  CVncServerSettings s;
  // The record neither clamps nor normalises: switches keep values other than 0 and 1, and the
  // time keeps its sign.
  s.SetEnableHTTPDaemon(0xFFFFFFFF);
  s.SetEnableFileTransfers(7);
  s.SetInputsEnabled(0);
  s.SetLocalInputsPriority(5);
  s.SetLocalInputsPriorityTime(-1);
  s.SetDebugMode(0x80000000);
  s.SetDebugLevel(10);
  EXPECT_EQ(ValuesOf(s), (Values{0xFFFFFFFF, 7, 0, 5, -1, 0x80000000, 10}));
}

TEST_F(VncServerSettings, SetPasswordFillsOnlyItsOwnField) {
  CVncServerSettings s;
  s.SetPassword(u"");
  EXPECT_FALSE(HoldsPlaceholder(s.GetPasswordField()));
  EXPECT_EQ(s.GetPasswordField()[8], 0);
  EXPECT_TRUE(HoldsPlaceholder(s.GetPasswordViewOnlyField()));

  s.SetPasswordViewOnly(u"view");
  EXPECT_FALSE(HoldsPlaceholder(s.GetPasswordViewOnlyField()));
  EXPECT_NE(std::memcmp(s.GetPasswordField(), s.GetPasswordViewOnlyField(), 8), 0);

  // Setting the placeholder text as a password yields the placeholder field again, which is the
  // state that stands for an unchanged password.
  s.SetPassword(u"~~~~~~~~");
  EXPECT_TRUE(HoldsPlaceholder(s.GetPasswordField()));

  CVncServerSettings t;
  // The same text gives the same nine bytes in another record and in the other field, so the
  // result depends on the text alone.
  t.SetPassword(u"view");
  EXPECT_EQ(std::memcmp(t.GetPasswordField(), s.GetPasswordViewOnlyField(), 9), 0);
}

}  // namespace
