// Lists of file packets: capturing trees, stale-file removal (expanded and
// ignoring case), project clean-up, changed flags and umlaut repair.
#include "vt_tools/backup_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/files/fileapi.h"
#include "tests/vt_tools/packet_fixture.h"
#include "vt_tools/file_system.h"

// A packet class of a program's own, for the class argument of CaptureTree.
class DerivedPacket : public VT_CBackupFile {
  // Supplies the run-time class that RUNTIME_CLASS(DerivedPacket) passes to CaptureTree, so that
  // packets of a type unknown to the library can be created.
  DECLARE_SERIAL(DerivedPacket)
};
IMPLEMENT_SERIAL(DerivedPacket, VT_CBackupFile, 0)

TEST_F(PacketTest, CaptureTreeSkipsBldFilesAndGivesDirectoryFilesNoAction) {
  NoPauses quick;
  MakeDir("src");
  MakeDir("src/sub");
  Write("src/a.txt", "A");
  Write("src/b.txt", "BB");
  // Both spellings of the extension are present and the mask below is "*", so only a rule that
  // ignores case can keep these two out of the list.
  Write("src/X.BLD", "x");
  Write("src/y.bld", "y");
  Write("src/sub/c.txt", "CCC");
  for (BOOL recursive : {FALSE, TRUE}) {
    SCOPED_TRACE(recursive ? "recursive" : "flat");
    PacketList packets;
    // Action 2 and the arguments "args" are passed on purpose: for a directory the packets must
    // come out with action 0 and no arguments, whereas the single-file test below gets both back
    // unchanged.
    ASSERT_TRUE(CaptureTree(Path("src"), u"\\t", &packets.list, TRUE, 2, u"args", u"*", recursive,
                            RUNTIME_CLASS(DerivedPacket)));
    std::vector<CString> targets;
    for (VT_CBackupFile* p : packets.Packets()) {
      targets.push_back(p->m_strTarget);
      EXPECT_EQ(p->m_wAction, 0);
      EXPECT_TRUE(p->m_strArguments.IsEmpty());
      // The fourth argument of CaptureTree is TRUE here, so the content is loaded and its length
      // matches the size. With FALSE, as in the next test, the size is still filled in but the
      // content stays empty.
      EXPECT_EQ(p->m_content.GetLength(), p->m_dwSize);
    }
    // The comparison is made on sorted targets, so it does not depend on the order in which the
    // directory lists its files.
    std::sort(targets.begin(), targets.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    std::vector<CString> expected{u"\\t\\a.txt", u"\\t\\b.txt"};
    // The subdirectory's name becomes part of the target: src/sub/c.txt under "\t" gives
    // "\t\sub\c.txt". In the flat pass that file must be absent.
    if (recursive) expected.push_back(u"\\t\\sub\\c.txt");
    EXPECT_EQ(targets, expected);
    // The given class is used for the directory's own files.
    EXPECT_TRUE(packets.Packets()[0]->IsKindOf(RUNTIME_CLASS(DerivedPacket)));
  }
}

TEST_F(PacketTest, CaptureTreeOfOneFileKeepsActionAndArguments) {
  Write("one.exe", "MZ");
  PacketList packets;
  ASSERT_TRUE(CaptureTree(Path("one.exe"), u"\\t", &packets.list, FALSE, 2, u"-go", u"*", FALSE, nullptr));
  ASSERT_EQ(packets.list.GetCount(), 1);
  VT_CBackupFile* packet = packets.Packets()[0];
  EXPECT_EQ(packet->m_wAction, 2);
  EXPECT_EQ(packet->m_strArguments, u"-go");
  EXPECT_EQ(packet->m_dwSize, 2u);
  EXPECT_EQ(packet->m_content.GetLength(), 0u);

  // A missing source and a directory without files both count as failure. The list still holds the
  // packet from the first call, so a failed capture neither adds to it nor empties it.
  EXPECT_FALSE(CaptureTree(Path("missing"), u"\\t", &packets.list, FALSE, 0, nullptr, u"*", FALSE, nullptr));
  MakeDir("empty");
  EXPECT_FALSE(CaptureTree(Path("empty"), u"\\t", &packets.list, FALSE, 0, nullptr, u"*", FALSE, nullptr));
  EXPECT_EQ(packets.list.GetCount(), 1);
}

TEST_F(PacketTest, StaleFilesAreThoseNoPacketTargetsComparedExpandedAndIgnoringCase) {
  NoPauses quick;
  CString host = HostName();
  ASSERT_FALSE(host.IsEmpty());
  std::string hostDir = "data";
  MakeDir("data");
  MakeDir("data/sub");
  Write("data/Keep.txt", "1");
  Write("data/sub/deep.txt", "2");
  Write("data/stale.txt", "3");
  Write("data/stale_ro.txt", "4");
  // The read-only attribute would make a plain delete fail, so the removal has to deal with it
  // before this file can go.
  ASSERT_TRUE(SetFileAttributes(Path("data/stale_ro.txt"), FILE_ATTRIBUTE_READONLY));
  Write("data/sub/gone.txt", "5");
  // No packet targets this file, yet it must survive because it does not match the mask "*.txt".
  Write("data/other.log", "6");
  // The directory that "%COMPUTERNAME%" names.
  CString hostPath = Path("") + host;
  ASSERT_TRUE(CreateDirectory(hostPath, nullptr));
  std::ofstream(Host("") + host.ToUtf8() + "/mine.txt") << "7";

  PacketList packets;
  // The packet spells the path in capitals while the disk has data/Keep.txt. A comparison that
  // respected case would take the file for stale and delete it.
  packets.Add(Path("DATA\\KEEP.TXT"));
  // A null entry sits between packets: it must be passed over without ending the scan, or
  // deep.txt, listed after it, would be deleted.
  packets.list.AddTail(static_cast<CObject*>(nullptr));
  packets.Add(Path("data\\sub\\deep.txt"));
  // The target keeps the variable unexpanded. It equals the path of mine.txt only after
  // %COMPUTERNAME% has been replaced by the host name.
  packets.Add(Path("") + u"%COMPUTERNAME%\\mine.txt");
  RemoveStaleFilesOf(&packets.list, Path("data"), u"*.txt", TRUE);
  EXPECT_TRUE(Exists("data/Keep.txt"));
  EXPECT_TRUE(Exists("data/sub/deep.txt"));
  EXPECT_FALSE(Exists("data/stale.txt"));
  EXPECT_FALSE(Exists("data/stale_ro.txt"));
  EXPECT_FALSE(Exists("data/sub/gone.txt"));
  EXPECT_TRUE(Exists("data/other.log"));

  // The mask "*" makes mine.txt a candidate here, so it survives only if the packet's target is
  // expanded before it is compared.
  RemoveStaleFilesOf(&packets.list, hostPath, u"*", FALSE);
  EXPECT_TRUE(std::ifstream(Host("") + host.ToUtf8() + "/mine.txt").good());
}

TEST_F(PacketTest, ProjectCleanUpDeletesUnlistedQmfFilesWithTheirBldFiles) {
  MakeDir("proj");
  for (const char* name : {"proj/keep.QMF", "proj/keep.BLD", "proj/old.QMF", "proj/old.BLD"}) Write(name, "x");
  PacketList packets;
  packets.Add(Path("proj.ini"), 3);
  // The case differs from keep.QMF on disk, and no packet names keep.BLD: that file stays because
  // the .QMF beside it is still listed, just as old.BLD goes together with old.QMF.
  packets.Add(Path("proj\\Keep.qmf"));
  EXPECT_TRUE(CleanUpStaleProjectFiles(&packets.list));
  EXPECT_TRUE(Exists("proj/keep.QMF"));
  EXPECT_TRUE(Exists("proj/keep.BLD"));
  EXPECT_FALSE(Exists("proj/old.QMF"));
  EXPECT_FALSE(Exists("proj/old.BLD"));

  PacketList notProject;
  notProject.Add(Path("proj\\a.qmf"), 1);
  // FALSE does not mean that nothing was deleted: this list names only a.qmf, so keep.QMF is now
  // unlisted and goes although the call returns FALSE.
  EXPECT_FALSE(CleanUpStaleProjectFiles(&notProject.list));
  EXPECT_FALSE(Exists("proj/keep.QMF"));  // its directory part is the one cleaned
  PacketList empty;
  EXPECT_FALSE(CleanUpStaleProjectFiles(&empty.list));
  EXPECT_FALSE(CleanUpStaleProjectFiles(nullptr));
}

TEST(UmlautRepair, SignExtendedUmlautsBecomeTheirCharacters) {
  CString text;
  // An umlaut held in a signed 8-bit char is negative, and widening it fills the high byte: 0xC4
  // becomes 0xFFC4. The seven values are those of Ä, Ö, Ü, ß, ä, ö and ü. 0xFFC5 has the same
  // pattern but is no German letter, and 0xC4 is already right, so both must pass through
  // unchanged.
  for (WCHAR c : {u'a', WCHAR(0xFFC4), WCHAR(0xFFD6), WCHAR(0xFFDC), WCHAR(0xFFDF), WCHAR(0xFFE4), WCHAR(0xFFF6),
                  WCHAR(0xFFFC), WCHAR(0xFFC5), WCHAR(0xC4)}) {
    text += c;
  }
  VT_RepairUmlauts(text);
  CString expected;
  for (WCHAR c : {u'a', WCHAR(0xC4), WCHAR(0xD6), WCHAR(0xDC), WCHAR(0xDF), WCHAR(0xE4), WCHAR(0xF6), WCHAR(0xFC),
                  WCHAR(0xFFC5), WCHAR(0xC4)}) {
    expected += c;
  }
  EXPECT_EQ(text, expected);
}

TEST_F(PacketTest, UpdateChangedFlagsRepairsAndChecksOnlyUnchangedPackets) {
  Write("f\xC3\xBC.txt", "abc");  // "fü.txt"
  PacketList packets;
  // 0xFFFC is the sign-extended form of ü (0xFC), so this target names no existing file until it
  // has been repaired.
  CString broken = Path("f") + WCHAR(0xFFFC) + u".txt";
  VT_CBackupFile* unchanged = packets.Add(broken);
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(Path("f\xC3\xBC.txt"), status));
  // Time and size are taken from the real file, so the packet compares as unchanged, provided that
  // the target is repaired before the file is looked up.
  unchanged->m_timeWrite = VT_CTime(status.m_mtime);
  unchanged->m_dwSize = 3;
  VT_CBackupFile* changed = packets.Add(broken);
  // A packet already flagged as changed is left alone altogether: its target stays broken and its
  // flag stays set.
  changed->m_wChanged = 1;
  packets.list.AddTail(static_cast<CObject*>(nullptr));
  EXPECT_TRUE(UpdateChangedFlags(&packets.list, 5500));
  EXPECT_EQ(unchanged->m_strTarget, Path("f\xC3\xBC.txt"));
  EXPECT_FALSE(unchanged->IsChanged());
  EXPECT_EQ(changed->m_strTarget, broken);
  EXPECT_TRUE(changed->IsChanged());
}

TEST_F(PacketTest, DirectoryTreesAreCreatedAlongThePath) {
  // Neither x nor x/y exists beforehand, so the parents have to be created on the way to z.
  EXPECT_TRUE(VT_CreateDirectoryTree(Path("x/y/z")));
  EXPECT_TRUE(VT_DirectoryExists(Path("x/y/z")));
  EXPECT_TRUE(VT_CreateDirectoryTree(Path("x/y/z") + u"\\"));  // existing: harmless
  Write("plain", "");
  // A file stands where a directory is needed, so the tree cannot be continued and the call must
  // report failure.
  EXPECT_FALSE(VT_CreateDirectoryTree(Path("plain/below")));
}

TEST_F(PacketTest, CaptureTreeFailsAndAddsNoPacketForASourceItCannotRead) {
  NoPauses quick;
  MakeDir("src");
  Write("src/a.txt", "readable");
  Write("src/b.txt", "secret");
  Write("single.txt", "secret");
  // Packets captured and how many; run where the two secrets cannot be read.
  CString single = Path("single.txt"), tree = Path("src");
  // Packs the four checks into one integer, so that a single return value brings them out of
  // AsOtherUser. Zero means that both captures failed, the single file left no packet, and the
  // tree left only a.txt with the 8 bytes of "readable".
  auto capture = [&] {
    PacketList fromFile, fromTree;
    BOOL file = CaptureTree(single, u"\\t", &fromFile.list, TRUE, 0, nullptr, u"*", FALSE, nullptr);
    BOOL walked = CaptureTree(tree, u"\\t", &fromTree.list, TRUE, 0, nullptr, u"*", FALSE, nullptr);
    // The count is tested first, so an empty list is never indexed. A failed tree capture still
    // keeps the packets of the files that could be read.
    bool onlyReadable = fromTree.list.GetCount() == 1 && fromTree.Packets()[0]->m_strTarget == u"\\t\\a.txt" &&
                        fromTree.Packets()[0]->m_content.GetLength() == 8;
    return (file ? 1 : 0) | (walked ? 2 : 0) | (fromFile.list.IsEmpty() ? 0 : 4) | (onlyReadable ? 0 : 8);
  };
  int result;
  if (geteuid() == 0) {
    // Root reads everything: the capture runs as a user who may not read them.
    ASSERT_EQ(chmod(Host("src").c_str(), 0755), 0);
    // The other user must be able to enter src and read a.txt, while mode 0600 reserves the two
    // secrets for their owner, root.
    ASSERT_EQ(chmod(Host("src/a.txt").c_str(), 0644), 0);
    ASSERT_EQ(chmod(Host("src/b.txt").c_str(), 0600), 0);
    ASSERT_EQ(chmod(Host("single.txt").c_str(), 0600), 0);
    result = AsOtherUser(capture);
  } else {
    // Without root the test's own user owns the files, so mode 0 is needed to shut out the owner
    // as well.
    ASSERT_EQ(chmod(Host("src/b.txt").c_str(), 0), 0);
    ASSERT_EQ(chmod(Host("single.txt").c_str(), 0), 0);
    result = capture();
  }
  EXPECT_EQ(result, 0) << "1: file captured, 2: tree captured, 4: packet kept, 8: tree packets wrong";
}

TEST_F(PacketTest, CaptureTreeOpensLongPathsWhole) {
  NoPauses quick;
  // A file whose full path is longer than a status's full name can hold.
  const std::string part(60, 'd');
  std::string relative;
  for (int i = 0; i < 5; ++i) {
    // Five names of 61 characters with four separators make 309, and "/long.txt" brings that to
    // 318 before the base path is added, well beyond MAX_PATH (260). Parents are made before their
    // children.
    relative += (i == 0 ? "" : "/") + part + std::to_string(i);
    MakeDir(relative.c_str());
  }
  std::string file = relative + "/long.txt";
  Write(file.c_str(), "whole");
  ASSERT_GT(Path(file.c_str()).GetLength(), MAX_PATH);
  PacketList packets;
  ASSERT_TRUE(CaptureTree(Path(relative.c_str()), u"\\t", &packets.list, TRUE, 0, nullptr, u"*", FALSE, nullptr));
  ASSERT_EQ(packets.list.GetCount(), 1);
  VT_CBackupFile* packet = packets.Packets()[0];
  EXPECT_EQ(packet->m_strTarget, u"\\t\\long.txt");
  // The source must hold the entire path, since a shortened one would name no file and the content
  // could not be read.
  EXPECT_EQ(packet->m_strSource, Path(file.c_str()));
  ASSERT_EQ(packet->m_content.GetLength(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet->m_content.GetData()), 5), "whole");
}

TEST_F(PacketTest, CaptureTreeWithoutATargetDirectoryGivesNoPacketARootTarget) {
  NoPauses quick;
  MakeDir("src");
  MakeDir("src/sub");
  Write("src/a.txt", "A");
  Write("src/sub/c.txt", "C");
  PacketList packets;
  ASSERT_TRUE(CaptureTree(Path("src"), nullptr, &packets.list, FALSE, 0, nullptr, u"*", TRUE, nullptr));
  ASSERT_EQ(packets.list.GetCount(), 2);
  // With a null target directory the targets stay empty. Joining null with a separator and a name
  // would give "\a.txt", a path at the root of the drive.
  for (VT_CBackupFile* packet : packets.Packets()) EXPECT_TRUE(packet->m_strTarget.IsEmpty()) << packet->m_strTarget.ToUtf8();
  // An empty one keeps every target relative.
  PacketList relative;
  ASSERT_TRUE(CaptureTree(Path("src"), u"", &relative.list, FALSE, 0, nullptr, u"*", TRUE, nullptr));
  ASSERT_EQ(relative.list.GetCount(), 2);
  // These indexes rely on the order of the list: a directory's own files come before those of its
  // subdirectories.
  EXPECT_EQ(relative.Packets()[0]->m_strTarget, u"a.txt");
  EXPECT_EQ(relative.Packets()[1]->m_strTarget, u"sub\\c.txt");
}

TEST(PathParts, BothSeparatorsSplit) {
  const struct {
    const char16_t* path;
    const char16_t* directory;
    const char16_t* name;
  } cases[] = {
      {u"\\a\\b.txt", u"\\a\\", u"b.txt"},
      {u"/tmp/x/src/sub/x.txt", u"/tmp/x/src/sub/", u"x.txt"},
      {u"\\out\\dir/x.txt", u"\\out\\dir/", u"x.txt"},
      {u"c:/a\\b", u"c:/a\\", u"b"},
      {u"plain", u"", u"plain"},
      {u"dir/", u"dir/", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.path).ToUtf8());
    // The directory part keeps its final separator, so the two parts joined give the path again.
    // The split is at the last separator of either kind: "c:/a\b" gives "c:/a\" and "b", and
    // "dir/" leaves an empty name.
    EXPECT_EQ(VT_DirectoryPart(c.path), c.directory);
    EXPECT_EQ(VT_FileNamePart(c.path), c.name);
  }
}

TEST(PathParts, ARelativeNameStaysInsideUnlessItClimbsOut) {
  const struct {
    const char16_t* relative;
    bool inside;
  } cases[] = {
      {u"x.txt", true},       {u"sub\\..\\x.txt", true}, {u"sub/./x.txt", true}, {u"..", false},
      {u"..\\x.txt", false},  {u"sub/../../x", false},   {u"sub\\..", false},    {u"...", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.relative).ToUtf8());
    // What counts is the depth after each part. "sub\..\x.txt" goes 1, 0, 1 and stays inside,
    // while "sub/../../x" drops to -1. "sub\.." ends at 0, the base directory itself, and is
    // refused too. "..." is an ordinary name.
    EXPECT_EQ(VT_StaysInside(c.relative) != FALSE, c.inside);
  }
}
