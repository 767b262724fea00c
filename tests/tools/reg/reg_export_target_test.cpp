// Where reg export writes on a host with links, FIFOs, terminals and other
// users, and that reading the registry creates nothing.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/registry/winreg.h"
#include "tests/platform/registry/registry_test_util.h"
#include "tests/support/scoped_env.h"
#include "tests/tools/reg/reg_tool_fixture.h"

namespace {

// Exports one small key to targets of different kinds and checks both the bytes written and what
// became of the target. SetUp makes the key and exports it to a fresh regular file; those bytes
// are kept in expected_ and serve as the reference for the other exports. The tests pass /y where
// a target already exists, so that a refusal concerns its kind or owner and not a missing
// confirmation. The last two tests use the plain RegTool fixture and look at where the registry
// itself is stored and who may change it.
class RegExport : public RegTool {
 protected:
  void SetUp() override {
    RegTool::SetUp();
    HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Out");
    SetDword(key, u"V", 7);
    RegCloseKey(key);
    platform_test::CloseRegistry();
    Ok({"export", "HKLM\\Software\\Out", File("expected.reg")});
    expected_ = Read(File("expected.reg"));
  }
  std::string expected_;
};

mode_t ModeOf(const std::string& path) {
  // lstat describes a link itself, where stat would describe its target, and the link checks
  // depend on that. The struct starts zeroed so that a failed call does not hand back an
  // uninitialised mode.
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

TEST_F(RegExport, ALinkIsWrittenThroughToTheFileItNames) {
  Write(File("target.reg"), "old");
  // chmod sets the mode exactly, whatever the umask did at creation. 0640 is a mode the tool would
  // hardly give a new file by chance.
  ASSERT_EQ(chmod(File("target.reg").c_str(), 0640), 0);
  ASSERT_EQ(symlink(File("target.reg").c_str(), File("link.reg").c_str()), 0);
  Ok({"export", "HKLM\\Software\\Out", File("link.reg"), "/y"});
  EXPECT_TRUE(S_ISLNK(ModeOf(File("link.reg")))) << "the link stays a link";
  // Compared inside EXPECT_TRUE so that a failure does not print both whole exports.
  EXPECT_TRUE(Read(File("target.reg")) == expected_);
  // The file is replaced whole, with the mode it had.
  EXPECT_EQ(ModeOf(File("target.reg")) & 07777, 0640u);
}

TEST_F(RegExport, ARegularFileIsReplacedWithItsModeAndNothingIsLeftBeside) {
  Write(File("out.reg"), "old");
  ASSERT_EQ(chmod(File("out.reg").c_str(), 0604), 0);
  Ok({"export", "HKLM\\Software\\Out", File("out.reg"), "/y"});
  EXPECT_TRUE(Read(File("out.reg")) == expected_);
  EXPECT_EQ(ModeOf(File("out.reg")) & 07777, 0604u);
  int entries = 0;
  // Adds one for each name other than registry.db. A temporary file left by the replacement would
  // make it 3.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) entries += e.path().filename() != "registry.db";
  EXPECT_EQ(entries, 2) << "expected.reg and out.reg only";
}

TEST_F(RegExport, AFifoAndStandardOutputAreWrittenAsStreams) {
  ASSERT_EQ(mkfifo(File("pipe").c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing blocks until someone opens it for reading, so the reader has to run
  // beside the tool. The join must come before received is looked at, as the thread writes to it.
  std::thread reader([&] { received = Read(File("pipe")); });
  Ok({"export", "HKLM\\Software\\Out", File("pipe"), "/y"});
  reader.join();
  EXPECT_TRUE(received == expected_);
  // Still a FIFO: the tool wrote into it and did not put a regular file in its place.
  EXPECT_TRUE(S_ISFIFO(ModeOf(File("pipe"))));

  ChildResult out = Reg({"export", "HKLM\\Software\\Out", "-"});
  EXPECT_EQ(out.exitCode, 0) << out.err;
  EXPECT_TRUE(out.out == expected_) << "standard output carries the export alone";
  // The dash must not be taken as a file name in the current directory.
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(RegExport, ADirectoryASocketOrADeviceOtherThanATerminalIsRefusedAndKept) {
  ASSERT_EQ(mkdir(File("dir.reg").c_str(), 0700), 0);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and one byte is held back, so the path stays terminated.
  std::strncpy(address.sun_path, File("sock.reg").c_str(), sizeof address.sun_path - 1);
  // Binding creates the socket's entry in the directory; nothing needs to listen on it.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The device is reached through a link, so the tool has to judge what the link leads to and not
  // the link.
  ASSERT_EQ(symlink("/dev/null", File("null.reg").c_str()), 0);
  for (const char* name : {"dir.reg", "sock.reg", "null.reg"}) {
    SCOPED_TRACE(name);
    mode_t before = ModeOf(File(name));
    ExpectOneLineError(Reg({"export", "HKLM\\Software\\Out", File(name), "/y"}), {File(name)});
    EXPECT_EQ(ModeOf(File(name)), before);
  }
  close(s);
  // The loop looked at the link alone. This checks the device behind it, which a process running
  // as root could have replaced.
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
}

// Another user plants a link where root is about to export: it is not followed.
TEST_F(RegExport, ALinkPlantedByAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user (uid 65534)";
  const std::string shared = File("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  // mkdir's mode is reduced by the umask, so it is set again: writable by everyone with the sticky
  // bit, as /tmp is.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  Write(File("victim.conf"), "root's own");
  ASSERT_EQ(chmod(File("victim.conf").c_str(), 0600), 0);
  const std::string planted = shared + "/out.reg";
  ASSERT_EQ(symlink(File("victim.conf").c_str(), planted.c_str()), 0);
  // lchown changes the owner of the link; chown would follow it and give away victim.conf instead.
  ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
  ExpectOneLineError(Reg({"export", "HKLM\\Software\\Out", planted, "/y"}), {planted, "another user"});
  EXPECT_EQ(Read(File("victim.conf")), "root's own");
  // The planted link is refused but left in place, not removed or replaced.
  EXPECT_TRUE(S_ISLNK(ModeOf(planted)));
}

TEST_F(RegTool, AQueryCreatesNoStateDirectoryAndTheFirstChangeDoes) {
  // The directory does not exist yet, so whatever a query creates below it would show.
  const std::string home = File("home");
  // With these two variables out of the way the store is placed by HOME, as the path checked at
  // the end shows.
  ScopedEnv state("DEVICE_STATE_DIR", nullptr);
  ScopedEnv xdg("XDG_STATE_HOME", nullptr);
  ScopedEnv homeEnv("HOME", home.c_str());
  ChildResult r = Reg({"query", "HKLM\\Software\\Nowhere"});
  ExpectOneLineError(r, {"Nowhere"});
  EXPECT_FALSE(std::filesystem::exists(home)) << "a read created the state directory";
  Ok({"add", "HKLM\\Software\\Here", "/v", "V", "/d", "1", "/f"});
  EXPECT_TRUE(std::filesystem::exists(home + "/.local/state/quintara-device/registry.db"));
}

// Root set up the state for everyone to read; another user reads it, may not
// change it, and leaves nothing behind.
TEST_F(RegTool, ARootOwnedReadOnlyStateDirectoryServesAnotherUserForReading) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user (uid 65534)";
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Shared");
  SetDword(key, u"V", 9);
  RegCloseKey(key);
  platform_test::CloseRegistry();
  // Others may list the directory and read the database, but cannot create or change a file there.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(File("registry.db").c_str(), 0644), 0);
  ChildOptions options;
  options.asUnprivileged = true;
  ChildResult read = RunChild(BinaryDir() + "/reg", {"query", "HKLM\\Software\\Shared", "/v", "V"}, options);
  // The child could not be run as another user here, so there is no result to judge.
  if (!read.skipped.empty()) GTEST_SKIP() << read.skipped;
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_NE(read.out.find("V    REG_DWORD    0x9"), std::string::npos) << read.out;
  ChildResult write = RunChild(BinaryDir() + "/reg", {"add", "HKLM\\Software\\Shared", "/v", "W", "/d", "1", "/f"},
                               options);
  ExpectOneLineError(write, {"read-only"});
  EXPECT_FALSE(std::filesystem::exists(File("windows")));
  EXPECT_FALSE(std::filesystem::exists(File("registry.db-wal")));
}

}  // namespace
