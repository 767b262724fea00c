// File packets: their serialized layout, capture and restore (through a
// temporary file, repeatable, with the .QMF/.BLD rule), the changed check and
// the actions chosen by extension.
#include "vt_tools/backup_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/systime.h"
#include "platform/files/fileapi.h"
#include "platform/fonts/fontres.h"
#include "tests/platform/files/file_holder.h"
#include "tests/support/archive_bytes.h"
#include "tests/vt_tools/packet_fixture.h"
#include "vt_tools/packet_actions.h"

namespace {

// Exercises VT_CBackupFile by capturing files into packets, storing and loading them as bytes, and
// restoring them into a test directory where content, times, attributes and leftovers are checked.
// Restoring can also run or register the restored file. Tests that only need to know which action
// was chosen declare a RecordedActions, whose hooks append to these lists and return
// g_actionResult. Tests without it carry out the real action, with helper binaries loaded through
// LoadContent. The lists and the result are global, so they must be reset before each use.
std::vector<CString> g_runs, g_registrations;
BOOL g_actionResult = TRUE;
// The hooks are plain function pointers and can carry no state of their own, hence the globals.
// The returned value lets a test pretend that the action failed.
BOOL RecordRun(LPCWSTR text) {
  g_runs.emplace_back(text);
  return g_actionResult;
}
BOOL RecordRegistration(LPCWSTR text) {
  g_registrations.emplace_back(text);
  return g_actionResult;
}

// Records the actions instead of running them, for one test.
class RecordedActions {
 public:
  // Clears what an earlier test left, including a g_actionResult still set to FALSE, before the
  // hooks can be called.
  RecordedActions() {
    g_runs.clear();
    g_registrations.clear();
    g_actionResult = TRUE;
    vt_test::SetPacketActionHooks(&RecordRun, &RecordRegistration);
  }
  // Without this, later tests that start real programs or register real modules would only record
  // them.
  ~RecordedActions() { vt_test::SetPacketActionHooks(nullptr, nullptr); }
};

// Lowest byte first: 0x01020304 gives 04 03 02 01.
Bytes Le32(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }

}  // namespace

// Pins the stored layout byte by byte. The format text chooses the width of the file size: "1"
// stores it in 32 bits, an empty text in 16. Loading must make the same choice, which works
// because the text comes before the size.
TEST_F(PacketTest, ThreeByteFileStoresItsSizeIn32Or16BitsByTheFormatText) {
  Write("abc.txt", "abc");
  for (const char16_t* format : {u"1", u""}) {
    SCOPED_TRACE(format[0] == 0 ? "empty format text" : "format text 1");
    VT_CBackupFile packet;
    ASSERT_TRUE(packet.Capture(Path("abc.txt"), u"\\target", TRUE, 0, u"-x", nullptr));
    EXPECT_EQ(packet.m_strTarget, u"\\target\\abc.txt");
    EXPECT_EQ(packet.m_dwSize, 3u);
    // Set after Capture and just before storing, so the format under test is the one written.
    packet.m_strFormat = format;
    Bytes stored = StoreBytes([&](CArchive& ar) { packet.Serialize(ar); });
    // The strings are built with the archive's own operators, so this test fixes their order and
    // not how a single string is encoded.
    Bytes strings = StoreBytes([&](CArchive& ar) {
      ar << packet.m_strSource << packet.m_strTarget << CString(u"-x") << CString(format);
    });
    Bytes size = format[0] == 0 ? Hex("03 00") : Hex("03 00 00 00");
    // After the strings come four zero bytes, the size, the creation, write and access times, one
    // zero byte, and the content with a length of its own. That length takes 32 bits in both
    // formats.
    Bytes expected = Concat({strings, Hex("00 00 00 00"), size, Le32(packet.m_timeCreation.GetTime()),
                             Le32(packet.m_timeWrite.GetTime()), Le32(packet.m_timeAccess.GetTime()), Hex("00"),
                             Hex("03 00 00 00 61 62 63")});
    EXPECT_EQ(ToHex(stored), ToHex(expected));

    VT_CBackupFile loaded;
    LoadArchive in(stored);
    loaded.Serialize(in.ar());
    // Loading must use up exactly the bytes that were stored. Reading the size in the wrong width
    // would shift everything after it.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(loaded.m_strTarget, packet.m_strTarget);
    EXPECT_EQ(loaded.m_strFormat, CString(format));
    EXPECT_EQ(loaded.m_dwSize, 3u);
    EXPECT_EQ(loaded.m_timeWrite, packet.m_timeWrite);
    ASSERT_EQ(loaded.m_content.GetLength(), 3u);
    // The content has no terminator, so the length is given, and the assertion above makes sure
    // that three bytes are there.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.m_content.GetData()), 3), "abc");
    ASSERT_TRUE(loaded.Restore(Path("restored.txt")));
    EXPECT_EQ(Read("restored.txt"), "abc");
  }
}

// Covers two broken inputs: a length far beyond the data, and a correct length whose last content
// byte is missing.
TEST_F(PacketTest, AContentLengthBeyondTheDataFailsWithoutAllocatingIt) {
  VT_CBackupFile packet;
  packet.m_content.Assign(reinterpret_cast<const BYTE*>("abc"), 3);
  Bytes stored = StoreBytes([&](CArchive& ar) { packet.Serialize(ar); });
  // The last 7 bytes are the length and the content: claim almost 4 GB.
  Bytes bad(stored.begin(), stored.end() - 7);
  Bytes huge = Concat({bad, Hex("FF FF FF FF 61 62 63")});
  Bytes cut(stored.begin(), stored.end() - 1);
  for (const Bytes* input : {&huge, &cut}) {
    VT_CBackupFile loaded;
    LoadArchive in(*input);
    // Both must end as a premature end of file. A loader that first reserved the claimed size
    // could fail for lack of memory instead.
    EXPECT_EQ(ArchiveCause([&] { loaded.Serialize(in.ar()); }), CArchiveException::endOfFile);
  }
}

// The target is set beforehand so that a capture which fills in fields before it finds the file
// missing would be noticed.
TEST_F(PacketTest, CaptureOfAMissingFileFailsAndLeavesThePacketAlone) {
  VT_CBackupFile packet;
  packet.m_strTarget = u"\\kept";
  EXPECT_FALSE(packet.Capture(Path("missing.txt"), u"\\t", TRUE, 1, nullptr, nullptr));
  EXPECT_EQ(packet.m_strTarget, u"\\kept");
}

// The second round restores over the read-only file left by the first, so Restore has to cope with
// a protected target.
TEST_F(PacketTest, RestoreWritesContentTimesAndAttributesAndCanBeRepeated) {
  Write("src.txt", "hello");
  SetWriteTime("src.txt", 1100000000);
  ASSERT_TRUE(SetFileAttributes(Path("src.txt"), FILE_ATTRIBUTE_READONLY));
  VT_CBackupFile packet;
  // The test never creates out/deeper, so restoring also depends on missing directories being
  // made.
  ASSERT_TRUE(packet.Capture(Path("src.txt"), Path("out/deeper"), TRUE, 0, nullptr, nullptr));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // A null path means the target stored in the packet.
    ASSERT_TRUE(packet.Restore(nullptr));
    EXPECT_EQ(Read("out/deeper/src.txt"), "hello");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Path("out/deeper/src.txt"), status));
    EXPECT_EQ(status.m_mtime.GetTime(), 1100000000);
    EXPECT_EQ(status.m_attribute & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(packet.m_content.GetLength(), 5u);  // the packet keeps its content
  }
  EXPECT_EQ(Names("out/deeper"), std::vector<std::string>{"src.txt"});  // no temporary file stays
  // A new target becomes the packet's target.
  ASSERT_TRUE(packet.Restore(Path("other.txt")));
  EXPECT_EQ(packet.m_strTarget, Path("other.txt"));
  EXPECT_EQ(Read("other.txt"), "hello");
}

// A restore that can't replace its target must report failure, keep the old content and leave no
// temporary file behind.
TEST_F(PacketTest, AFailedRestoreLeavesTheOldFileInPlace) {
  Write("target.txt", "old");
  VT_CBackupFile packet;
  packet.m_content.Assign(reinterpret_cast<const BYTE*>("new"), 3);
  {
    // Another process reads the file and lets nobody replace it meanwhile.
    FileHolder reader(Path("target.txt"), GENERIC_READ, FILE_SHARE_READ);
    // If the holder didn't get the file, nothing would block the restore and the test would prove
    // nothing.
    ASSERT_EQ(reader.status(), 0u);
    EXPECT_FALSE(packet.Restore(Path("target.txt")));
  }
  EXPECT_EQ(Read("target.txt"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

// The .BLD file is found by the restored file's base name, and the lower-case .qmf counts too.
// Other.BLD shows that files of another name are left alone.
TEST_F(PacketTest, RestoringAQmfFileDeletesItsBldFile) {
  Write("Plan.BLD", "built");
  Write("Other.BLD", "built");
  VT_CBackupFile packet;
  packet.m_content.Assign(reinterpret_cast<const BYTE*>("q"), 1);
  ASSERT_TRUE(packet.Restore(Path("Plan.qmf")));
  EXPECT_FALSE(Exists("Plan.BLD"));
  EXPECT_TRUE(Exists("Other.BLD"));
  EXPECT_EQ(Read("Plan.qmf"), "q");
}

TEST_F(PacketTest, ChangedByWriteTimeWithinFiveSecondsAndBySizeFromVersion5500) {
  Write("t.bin", "1234");
  const int64_t packetTime = 1200000000;
  // The file always has 4 bytes. A time difference of 4 seconds either way counts as unchanged and
  // 5 as changed. A packet size of 9 matters only from version 5500: with 5499 it is ignored.
  const struct {
    int64_t offset;
    DWORD size;
    WORD version;
    WORD changed;
  } cases[] = {
      {0, 4, 5500, 0},  {4, 4, 5500, 0},  {-4, 4, 5500, 0}, {5, 4, 5500, 1},
      {-5, 4, 5500, 1}, {0, 9, 5499, 0},  {0, 9, 5500, 1},  {4, 9, 5499, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " size " << c.size << " version " << c.version);
    // Only the file's time moves, while the packet's stays fixed, so a positive offset means the
    // file on disk is newer.
    SetWriteTime("t.bin", packetTime + c.offset);
    VT_CBackupFile packet;
    packet.m_strTarget = Path("t.bin");
    packet.m_timeWrite = VT_CTime(static_cast<DWORD>(packetTime));
    packet.m_dwSize = c.size;
    packet.CheckChanged(c.version);
    EXPECT_EQ(packet.m_wChanged, c.changed);
    EXPECT_EQ(packet.IsChanged(), c.changed != 0);
  }
  // A target that doesn't exist counts as changed.
  VT_CBackupFile missing;
  missing.m_strTarget = Path("none.bin");
  missing.CheckChanged(5500);
  EXPECT_TRUE(missing.IsChanged());
}

// Action 2 runs programs and action 1 registers modules. An extension that doesn't suit the action
// means nothing is done, and the restore still succeeds.
TEST_F(PacketTest, ActionsFollowTheTargetsExtension) {
  RecordedActions actions;
  // These directory names contain .COM and .DLL. They catch a check that searches the whole path
  // instead of the file's own extension.
  MakeDir("WWW.COMPANY");
  MakeDir("fonts.DLL");
  // Arguments this long make the restore fail before the hook is reached, so no run is recorded.
  const std::string longArguments(1100, 'a');
  const struct {
    const char* name;
    WORD action;
    const char* arguments;
    BOOL result;
    int runs;
    int registrations;
  } cases[] = {
      {"tool.exe", 2, "-a b", TRUE, 1, 0},
      {"Setup.BAT", 2, "", TRUE, 1, 0},
      {"WWW.COMPANY/readme.txt", 2, "", TRUE, 0, 0},
      {"tool.exe", 1, "", TRUE, 0, 0},
      {"lib.dll", 1, "", TRUE, 0, 1},
      {"Ctl.OCX", 1, "", TRUE, 0, 1},
      {"fonts.DLL/notes.txt", 1, "", TRUE, 0, 0},
      {"lib.dll", 2, "", TRUE, 0, 0},
      {"long.exe", 2, longArguments.c_str(), FALSE, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_runs.clear();
    g_registrations.clear();
    VT_CBackupFile packet;
    packet.m_wAction = c.action;
    packet.m_strArguments = CString::FromUtf8(c.arguments);
    EXPECT_EQ(packet.Restore(Path(c.name)), c.result);
    EXPECT_EQ(static_cast<int>(g_runs.size()), c.runs);
    EXPECT_EQ(static_cast<int>(g_registrations.size()), c.registrations);
    if (c.runs == 1) {
      // The path is quoted and a space always follows, so empty arguments leave that space at the
      // end of the command.
      EXPECT_EQ(g_runs[0], u"\"" + Path(c.name) + u"\" " + packet.m_strArguments);
    }
    if (c.registrations == 1) {
      // A registration gets the bare path, without quotes or arguments.
      EXPECT_EQ(g_registrations[0], Path(c.name));
    }
  }
  // A refused registration or start fails the restore.
  g_actionResult = FALSE;
  VT_CBackupFile refused;
  refused.m_wAction = 1;
  EXPECT_FALSE(refused.Restore(Path("lib.dll")));
}

// No hooks are installed here, so the font is really added, and the count of 1 shows it was added
// just once.
TEST_F(PacketTest, TheRegisterActionAddsFontsAndRefusesFilesThatAreNot) {
  VT_CBackupFile font;
  font.m_wAction = 1;
  // The length is passed because the text contains zero bytes, at which a plain C string would
  // end.
  std::string sfnt("\x00\x01\x00\x00\x00\x0c", 6);
  sfnt += std::string(20, '\0');
  font.m_content.Assign(reinterpret_cast<const BYTE*>(sfnt.data()), sfnt.size());
  ASSERT_TRUE(font.Restore(Path("Face.TTF")));
  EXPECT_EQ(FontResourceCount(Path("Face.TTF")), 1);
  // Takes the font back out, so it doesn't stay registered after this test.
  RemoveFontResource(Path("Face.TTF"));

  VT_CBackupFile text;
  text.m_wAction = 1;
  text.m_content.Assign(reinterpret_cast<const BYTE*>("no font"), 7);
  EXPECT_FALSE(text.Restore(Path("Fake.fon")));
  EXPECT_EQ(Read("Fake.fon"), "no font");  // the file itself is restored
}

// The module that registers itself, as a packet carries it.
void LoadContent(VT_CBackupFile& packet, const char* hostPath) {
  // A path that can't be opened raises no error here but gives an empty packet, which shows up
  // later as a failed restore.
  std::ifstream in(hostPath, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string bytes = all.str();
  packet.m_content.Assign(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

// The action runs only after the file is in place. A module that can't register makes Restore
// return FALSE, but its file stays on disk.
TEST_F(PacketTest, TheRegisterActionLetsARestoredModuleRegisterItself) {
  VT_CBackupFile module;
  module.m_wAction = 1;
  LoadContent(module, REGSRV_OK);
  EXPECT_TRUE(module.Restore(Path("Module.DLL")));

  VT_CBackupFile without;
  without.m_wAction = 1;
  LoadContent(without, REGSRV_NONE);
  EXPECT_FALSE(without.Restore(Path("Other.ocx")));
  EXPECT_TRUE(Exists("Other.ocx"));  // the file itself is restored
}

TEST_F(PacketTest, TheRunActionStartsTheRestoredProgramAndABrokenOneFailsTheRestore) {
  // A program that leaves a mark; the run action waits for nothing, so the
  // test waits for the mark.
  VT_CBackupFile program;
  program.m_wAction = 2;
  // The helper receives these words as its arguments and leaves the file mark in the test
  // directory.
  program.m_strArguments = CString(u"record ") + Path("mark");
  LoadContent(program, PROC_HELPER);
  ASSERT_TRUE(program.Restore(Path("Helper.EXE")));
  bool marked = false;
  // Looks every 10 ms and stops at the first sight of the mark, giving up after 500 tries, about 5
  // seconds.
  for (int i = 0; i < 500 && !(marked = Exists("mark")); ++i) Sleep(10);
  EXPECT_TRUE(marked);

  VT_CBackupFile broken;
  broken.m_wAction = 2;
  broken.m_content.Assign(reinterpret_cast<const BYTE*>("not a program"), 13);
  // Though the action doesn't wait for a program to finish, a program that can't start at all must
  // still be reported by Restore.
  EXPECT_FALSE(broken.Restore(Path("Broken.exe")));
}

// The format text goes back to "1", not to empty, so a reset packet stores its size in 32 bits
// again.
TEST_F(PacketTest, ResetKeepsTheTimesAndClearsTheRest) {
  VT_CBackupFile packet;
  packet.m_strSource = u"s";
  packet.m_strFormat = u"";
  packet.m_wAction = 2;
  packet.m_wChanged = 1;
  packet.m_dwSize = 9;
  packet.m_bAttributes = 1;
  packet.m_timeWrite = VT_CTime(77u);
  packet.m_content.Assign(reinterpret_cast<const BYTE*>("x"), 1);
  packet.Reset();
  EXPECT_TRUE(packet.m_strSource.IsEmpty());
  EXPECT_EQ(packet.m_strFormat, u"1");
  // One check for four fields: they were set to 2, 1, 9 and 1, so any of them left as it was makes
  // the sum nonzero.
  EXPECT_EQ(packet.m_wAction + packet.m_wChanged + packet.m_dwSize + packet.m_bAttributes, 0u);
  EXPECT_EQ(packet.m_content.GetLength(), 0u);
  EXPECT_EQ(packet.m_timeWrite.GetTime(), 77u);
}

TEST_F(PacketTest, RemoveFileForcedClearsProtectionOrReportsAMissingFile) {
  Write("ro.txt", "x");
  ASSERT_TRUE(SetFileAttributes(Path("ro.txt"), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(RemoveFileForced(Path("ro.txt")));
  EXPECT_FALSE(Exists("ro.txt"));
  // The file is gone by now, so the second call has nothing to remove and must say so.
  EXPECT_FALSE(RemoveFileForced(Path("ro.txt")));
}

// Quotes in the arguments are passed on unchanged. Only a quote in the path is refused, and then
// nothing is started.
TEST_F(PacketTest, TheRunActionQuotesThePathAndRefusesOneWithAQuote) {
  RecordedActions actions;
  MakeDir("my dir");
  VT_CBackupFile packet;
  packet.m_wAction = 2;
  packet.m_strArguments = u"-a \"b c\"";
  ASSERT_TRUE(packet.Restore(Path("my dir/my tool.exe")));
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0], u"\"" + Path("my dir/my tool.exe") + u"\" -a \"b c\"");
  // A quote in the name would end the quoted path early.
  g_runs.clear();
  EXPECT_FALSE(packet.Restore(Path("my dir/a\"b.exe")));
  EXPECT_TRUE(g_runs.empty());
}

// If the command line were split at its first space, it would name the program "my" with
// "tool.exe" as an argument. The script placed there would then leave the file planted.
TEST_F(PacketTest, TheRunActionStartsTheRestoredProgramNotAShorterNameBesideIt) {
  // Someone put a program "my" beside where "my tool.exe" is restored.
  MakeDir("shared");
  Write("shared/my", "#!/bin/sh\necho planted > '" + Host("planted") + "'\n");
  // The script must be executable, or it could not have run in any case and the last check would
  // mean nothing.
  ASSERT_EQ(chmod(Host("shared/my").c_str(), 0755), 0);
  VT_CBackupFile program;
  program.m_wAction = 2;
  program.m_strArguments = CString(u"record ") + Path("mark");
  LoadContent(program, PROC_HELPER);
  ASSERT_TRUE(program.Restore(Path("shared/my tool.exe")));
  bool marked = false;
  for (int i = 0; i < 500 && !(marked = Exists("mark")); ++i) Sleep(10);
  EXPECT_TRUE(marked);
  EXPECT_FALSE(Exists("planted"));
}

TEST_F(PacketTest, TheRunActionGivesTheOwnerExecutePermissionAndTakesItBackWhenTheStartFails) {
  VT_CBackupFile plain;
  plain.m_content.Assign(reinterpret_cast<const BYTE*>("not a program"), 13);
  // Restoring the same kind of file without an action gives the mode to compare with, whatever the
  // process's file mode mask is.
  ASSERT_TRUE(plain.Restore(Path("plain.exe")));
  const mode_t restored = Mode("plain.exe");
  // The comparisons below only show something if a restored file has no execute permission to
  // begin with.
  ASSERT_EQ(restored & 0111, 0u);

  VT_CBackupFile broken;
  broken.m_wAction = 2;
  broken.m_content.Assign(reinterpret_cast<const BYTE*>("not a program"), 13);
  EXPECT_FALSE(broken.Restore(Path("Broken.exe")));
  // After the failed start the mode must equal the one of a file that was never meant to run.
  EXPECT_EQ(Mode("Broken.exe"), restored);

  VT_CBackupFile program;
  program.m_wAction = 2;
  program.m_strArguments = CString(u"exit 0");
  LoadContent(program, PROC_HELPER);
  ASSERT_TRUE(program.Restore(Path("Helper.EXE")));
  // Only the owner's execute bit is added, not those of the group or others, and it stays once the
  // start has succeeded.
  EXPECT_EQ(Mode("Helper.EXE"), restored | S_IXUSR);
}

TEST_F(PacketTest, CaptureTargetsTakeTheNameAfterEitherSeparatorAndNeverLeaveTheirDirectory) {
  MakeDir("src");
  MakeDir("src/sub");
  Write("src/sub/x.txt", "x");
  // A source written with the host's separators.
  VT_CBackupFile packet;
  ASSERT_TRUE(packet.Capture(CString::FromUtf8(Host("src/sub/x.txt")), u"\\out", FALSE, 0, nullptr, nullptr));
  EXPECT_EQ(packet.m_strTarget, u"\\out\\x.txt");
  // The directory already ends in a separator, so none is added and the one given is kept: \out/
  // and x.txt make \out/x.txt.
  ASSERT_TRUE(packet.Capture(Path("src/sub/x.txt"), u"\\out/", FALSE, 0, nullptr, nullptr));
  EXPECT_EQ(packet.m_strTarget, u"\\out/x.txt");
  // A source whose name is ".." would give a target above the directory.
  packet.m_strTarget = u"\\kept";
  // Refused with either separator before the "..", and the check below shows that the packet's
  // target is left as it was.
  EXPECT_FALSE(packet.Capture(Path("src/sub") + u"\\..", u"\\out", FALSE, 0, nullptr, nullptr));
  EXPECT_FALSE(packet.Capture(CString::FromUtf8(Host("src/sub/..")), u"\\out", FALSE, 0, nullptr, nullptr));
  EXPECT_EQ(packet.m_strTarget, u"\\kept");
}
