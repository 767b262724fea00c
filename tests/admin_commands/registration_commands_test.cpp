// The registration commands: self-registering modules, a local server's
// class registration, a server started to register itself, type libraries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "admin_commands/process_launch.h"
#include "admin_commands/registration_commands.h"
#include "platform/base/codepage.h"
#include "platform/com/objbase.h"
#include "platform/files/module_path.h"
#include "platform/files/paths.h"
#include "platform/registry/winreg.h"
#include "tests/platform/com/typelib_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_state_dir.h"

namespace {

const GUID kClass{0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
// kClass in text form: the first two of its last eight bytes, 82 and 93, make up the fourth group,
// and the other six the fifth.
const char16_t kClassText[] = u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

std::u16string Device(const std::string& host) { return HostPathToDevice(host).str(); }

// The default value below HKEY_CLASSES_ROOT as stored: its text and byte size.
struct Stored {
  // Stays false if the key or its default value is missing, and also if the value is of another
  // type than REG_SZ.
  bool present = false;
  std::u16string text;
  DWORD size = 0;
};

Stored DefaultOf(const std::u16string& path) {
  Stored s;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return s;
  WCHAR buffer[300] = {};
  DWORD type = 0;
  // Goes in as the room in the buffer and comes back as the stored size in bytes. Keeping back two
  // of the 600 bytes leaves the last character zero, so the text ends inside the buffer even if
  // the value has no terminator.
  s.size = sizeof buffer - 2;
  s.present = RegQueryValueEx(key, u"", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &s.size) == ERROR_SUCCESS &&
              type == REG_SZ;
  // Copying stops at the first zero, so the text alone cannot show whether a terminator was
  // stored. That is what the size is for.
  s.text = buffer;
  RegCloseKey(key);
  return s;
}

// Opens the key for reading and does not create it, so asking does not change the registry that
// the tests check.
bool KeyExists(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    admin_test::SetProcessWaits(10000, 10);
    // The blank in the directory name is deliberate: without quotes, a server path below it would
    // fall apart into two words on a command line.
    dir_ = state_.path() + "/program dir";
    std::filesystem::create_directory(dir_);
    // The directory of this path counts as the program directory, against which RegisterServer
    // resolves relative server names. The tests put their Demo.exe there.
    platform_test::SetModuleFileName(Device(dir_ + "/prog").c_str());
  }
  // The module name and the waits belong to the whole process and would outlast the fixture, so
  // both are reset here.
  void TearDown() override {
    platform_test::SetModuleFileName(nullptr);
    admin_test::SetProcessWaits(20000, 1000);
  }
  TempStateDir state_;
  std::string dir_;
};

TEST_F(Registration, RegSrvSucceedsOnlyWhenTheModulesEntrySucceeds) {
  std::string marker = state_.path() + "/registered";
  // The test modules find the marker path in the environment, so it must be set before the first
  // one is loaded. The file then proves that the entry was called, even where the result is 0.
  setenv("REGSRV_MARKER", marker.c_str(), 1);
  struct Case {
    const char* what;
    std::string module;
    LONG result;
    bool called;
  } cases[] = {
      {"entry that succeeds", REGSRV_OK, 1, true},
      {"entry that fails", REGSRV_FAILS, 0, true},
      {"no entry", REGSRV_NONE, 0, false},
      {"no such file", dir_ + "/missing.dll", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the marker of the case before, which would otherwise make the cases without a call
    // look as if there had been one. A missing file is no error for remove.
    std::filesystem::remove(marker);
    CAF_RegSrv command;
    EXPECT_EQ(command.Register(Device(c.module).c_str()), c.result);
    EXPECT_EQ(std::filesystem::exists(marker), c.called);
  }
  unsetenv("REGSRV_MARKER");
}

TEST_F(Registration, RegisterAppWritesEveryKeyWithTerminatedValues) {
  CAF_MvbRegisterApp command;
  EXPECT_EQ(command.m_hResult, E_FAIL);
  ASSERT_EQ(command.RegisterApp(kClass, u"Demo.App", u"\\apps\\demo.exe /automation"), S_OK);
  const std::u16string clsid = std::u16string(u"CLSID\\") + kClassText;
  struct Expect {
    std::u16string key;
    std::u16string value;
  } expected[] = {
      {clsid, u"Demo.App"},
      {clsid + u"\\LocalServer32", u"\\apps\\demo.exe /automation"},
      {clsid + u"\\InprocHandler32", u"ole32.dll"},
      {clsid + u"\\ProgID", u"Demo.App"},
      {u"Demo.App", u"Demo.App"},
      {u"Demo.App\\CLSID", kClassText},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(WideToUtf8(e.key));
    // For "Demo.App" the stored size must be (8 + 1) * 2 = 18 bytes; 16 would mean that the
    // terminator was left out.
    Stored s = DefaultOf(e.key);
    ASSERT_TRUE(s.present);
    EXPECT_EQ(WideToUtf8(s.text), WideToUtf8(e.value));
    // Every value carries its terminating zero.
    EXPECT_EQ(s.size, (e.value.size() + 1) * sizeof(WCHAR));
  }
  // Run again over the existing keys: opened, not created, still success.
  EXPECT_EQ(command.RegisterApp(kClass, u"Demo.App", u"\\apps\\demo2.exe"), S_OK);
  // The second path is shorter than the first, so this also shows that nothing of the old
  // "/automation" is left behind it.
  EXPECT_EQ(WideToUtf8(DefaultOf(clsid + u"\\LocalServer32").text), "\\apps\\demo2.exe");
}

TEST_F(Registration, RegisterAppWithoutAProgramIdentifierWritesNothing) {
  CAF_MvbRegisterApp command;
  // The null identifier is turned down before anything is stored, so even the command's own server
  // path stays empty.
  EXPECT_EQ(command.RegisterApp(kClass, nullptr, u"\\apps\\demo.exe"), E_FAIL);
  EXPECT_TRUE(command.m_strServerPath.IsEmpty()) << "nothing stored";
  // Not even the parent key may exist. This relies on the state directory being new, as gtest
  // builds a fresh fixture for each test.
  EXPECT_FALSE(KeyExists(u"CLSID"));
}

TEST_F(Registration, RegisterServerStartsTheServerAndLooksUpItsDriverServer) {
  std::filesystem::copy_file(BinaryDir() + "/admin_helper", dir_ + "/Demo.exe");
  CAF_RegisterLokalRemoteServer command;
  CLSID clsid{};
  EXPECT_EQ(command.RegisterServer(u"Demo.exe", u"/regserver", &clsid, TRUE), 1);
  // The bare file name has been completed with the program directory, and the path is kept without
  // quotes.
  EXPECT_EQ(command.m_strServerPath, CString(Device(dir_ + "/Demo.exe")));
  EXPECT_EQ(command.m_strArguments, CString(u" /regserver"));
  // The text of a class identifier has 38 characters with its braces, and the terminator makes 39,
  // so 40 are enough.
  WCHAR text[40];
  StringFromGUID2(clsid, text, 40);
  EXPECT_EQ(WideToUtf8(text), "{D3D0C0DE-1234-5678-9ABC-DEF012345678}");
  // The name that is looked up is the server's file name without its extension, followed by
  // ".DriverServer". Here the key was written by the started server itself, not by the command.
  EXPECT_TRUE(KeyExists(u"Demo.DriverServer\\CLSID"));
}

TEST_F(Registration, RegisterServerWithoutLookUpOrServerReportsZero) {
  std::filesystem::copy_file(BinaryDir() + "/admin_helper", dir_ + "/Demo.exe");
  GUID sentinel;
  // A pattern no case would produce by itself. If the command left the caller's variable alone,
  // the pattern would still be there and the comparison with m_clsid would fail.
  memset(&sentinel, 0xAB, sizeof sentinel);
  struct Case {
    const char* what;
    const char16_t* server;
    std::u16string arguments;
    BOOL lookUp;
  } cases[] = {
      {"started, not looked up", u"Demo.exe", u"sleep 0", FALSE},
      {"no such server", u"Missing.exe", u"/regserver", TRUE},
      {"line longer than the buffer", u"Demo.exe", std::u16string(300, u'x'), TRUE},
      // Resolved against the program directory: this leaves it, to a file that is not there.
      {"relative components", u"..\\Demo.exe", u"/regserver", TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAF_RegisterLokalRemoteServer command;
    CLSID clsid = sentinel;
    EXPECT_EQ(command.RegisterServer(c.server, c.arguments.c_str(), &clsid, c.lookUp), 0);
    // The command's class identifier comes back whatever the result.
    EXPECT_EQ(memcmp(&clsid, &command.m_clsid, sizeof clsid), 0);
  }
  // Checked after all cases: three of them must not start a server, and the first starts one with
  // arguments that register nothing.
  EXPECT_FALSE(KeyExists(u"Demo.DriverServer"));
}

// The quotes the command puts around the server path are its own: a path and
// arguments of 259 characters together still start; one more does not.
TEST_F(Registration, RegisterServerCountsTheLineWithoutTheQuotesItAdds) {
  std::filesystem::copy_file(BinaryDir() + "/admin_helper", dir_ + "/Demo.exe");
  const size_t path = Device(dir_ + "/Demo.exe").size();
  // The padding below is length - path - 1 - 11 in unsigned numbers, so the path must leave at
  // least 12 characters, or the result wraps around to a huge count.
  ASSERT_LT(path + 20, static_cast<size_t>(DEVICE_COMMAND_LINE_LIMIT));
  // With a path of 60 characters and a length of 259, the padding is 259 - 60 - 1 - 11 = 187: one
  // for the blank, 11 for "/regserver " with its own blank. The second round adds one more x and
  // must fail.
  for (size_t length : {static_cast<size_t>(DEVICE_COMMAND_LINE_LIMIT), static_cast<size_t>(DEVICE_COMMAND_LINE_LIMIT) + 1}) {
    SCOPED_TRACE(length);
    // The command puts a blank before the arguments.
    std::u16string arguments = u"/regserver " + std::u16string(length - path - 1 - 11, u'x');
    CAF_RegisterLokalRemoteServer command;
    CLSID clsid{};
    EXPECT_EQ(command.RegisterServer(u"Demo.exe", arguments.c_str(), &clsid, TRUE),
              length <= DEVICE_COMMAND_LINE_LIMIT ? 1 : 0);
    // Confirms that the test reached the intended length. The stored arguments include the blank
    // that the command adds, and the stored path has no quotes.
    EXPECT_EQ(static_cast<size_t>(command.m_strServerPath.GetLength() + command.m_strArguments.GetLength()), length);
  }
}

TEST_F(Registration, RegisterTypeLibraryOfAMissingFileFailsAndRegistersNothing) {
  CAF_MvbRegisterTypeLib command;
  // The loader's error code must come back unchanged, not as a general E_FAIL.
  EXPECT_EQ(command.RegisterTypeLibrary(Device(dir_ + "/missing.tlb").c_str()), TYPE_E_CANTLOADLIBRARY);
  EXPECT_FALSE(KeyExists(u"TypeLib"));
}

TEST_F(Registration, RegisterTypeLibraryRegistersAWellFormedFile) {
  std::string file = dir_ + "/demo.tlb";
  std::vector<unsigned char> bytes = BuildTypeLib(TypeLibContents{});
  // The unnamed stream is closed at the end of this statement, so the file is complete on disk
  // before the library is registered.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  CAF_MvbRegisterTypeLib command;
  EXPECT_EQ(command.RegisterTypeLibrary(Device(file).c_str()), S_OK);
  // The version and the language in the key are hexadecimal: 2.1a is major 2, minor 26, and 409 is
  // language 1033.
  Stored path = DefaultOf(u"TypeLib\\{12345678-9ABC-DEF0-0123-456789ABCDEF}\\2.1a\\409\\win32");
  EXPECT_EQ(WideToUtf8(path.text), WideToUtf8(Device(file)));
}

}  // namespace
