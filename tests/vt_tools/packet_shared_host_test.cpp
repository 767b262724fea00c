// File packets on a host with links, letter case and other users: walks
// stay in their tree, removals take the exact name first, and restores
// write through links of their own user or root, never through a link that
// another user planted, and need no more rights than the file itself gives.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

#include "tests/vt_tools/packet_fixture.h"
#include "vt_tools/unique_file.h"

namespace {

// Temporary names 00001111, 00002222, ... for one test.
DWORD g_nextName = 0;
// The counter moves before it is returned, so the first name after a reset is 0x1111 and the
// second 0x2222.
DWORD CountingNames() { return g_nextName += 0x1111; }

// Keep one of these alive for the whole test. The counter starts again at 0 before it is
// installed, so the names don't depend on tests that ran earlier, and the destructor takes the
// counter out for the tests that follow.
class FixedTemporaryNames {
 public:
  FixedTemporaryNames() {
    g_nextName = 0;
    vt_test::SetTemporaryNameSource(&CountingNames);
  }
  ~FixedTemporaryNames() { vt_test::SetTemporaryNameSource(nullptr); }
};

}  // namespace

TEST_F(PacketTest, StaleFileRemovalStaysOutOfLinkedDirectories) {
  NoPauses quick;
  MakeDir("keep");
  Write("keep/important.txt", "1");
  MakeDir("data");
  Write("data/stale.txt", "2");
  ASSERT_EQ(symlink("../keep", Host("data/link").c_str()), 0);
  // A "." link resolves in the directory that holds it, so data/self is data again, and a walk
  // that entered it would find data/self/self and so on.
  ASSERT_EQ(symlink(".", Host("data/self").c_str()), 0);
  PacketList none;
  // With no packets in the list, each file the walk reaches counts as stale. important.txt can
  // therefore survive only if the walk does not enter data/link.
  RemoveStaleFilesOf(&none.list, Path("data"), u"*", TRUE);
  EXPECT_TRUE(Exists("keep/important.txt"));
  EXPECT_FALSE(Exists("data/stale.txt"));
  EXPECT_TRUE(IsLink("data/link"));
  EXPECT_TRUE(IsLink("data/self"));
}

TEST_F(PacketTest, CaptureTreeDoesNotFollowLinksToDirectories) {
  NoPauses quick;
  MakeDir("src");
  Write("src/one.txt", "1");
  MakeDir("outside");
  Write("outside/secret.txt", "2");
  // A link back to the tree itself made 42 packets of one file; two such
  // links made the walk grow without end.
  ASSERT_EQ(symlink(".", Host("src/again").c_str()), 0);
  // Relative link texts start at the link's own directory, so this one leads from src to its
  // sibling outside.
  ASSERT_EQ(symlink("../outside", Host("src/out").c_str()), 0);
  PacketList packets;
  ASSERT_TRUE(CaptureTree(Path("src"), u"\\t", &packets.list, TRUE, 0, nullptr, u"*", TRUE, nullptr));
  // Entering src/out would add a packet for secret.txt, and entering src/again would add one.txt a
  // second time.
  ASSERT_EQ(packets.list.GetCount(), 1);
  EXPECT_EQ(static_cast<VT_CBackupFile*>(packets.list.GetHead())->m_strTarget, u"\\t\\one.txt");
}

TEST_F(PacketTest, StaleFileRemovalTakesTheExactNameBeforeOneInAnotherCase) {
  NoPauses quick;
  MakeDir("data");
  Write("data/A.txt", "untracked");
  Write("data/a.txt", "tracked");
  Write("data/b.txt", "tracked in another case");
  PacketList packets;
  // Each target stands for one file. data\a.txt must claim a.txt although A.txt would match
  // without regard to case, which leaves A.txt untracked. data\B.TXT has no exact match, so it
  // claims b.txt.
  for (const char* target : {"data\\a.txt", "data\\B.TXT"}) packets.Add(Path(target));
  RemoveStaleFilesOf(&packets.list, Path("data"), u"*", FALSE);
  EXPECT_EQ(Names("data"), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(Read("data/a.txt"), "tracked");
}

TEST_F(PacketTest, ARestoreUsesNoFileOrLinkThatAnotherUserPlantedAtItsTemporaryNameOrTarget) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: another user (uid 65534) plants the links";
  FixedTemporaryNames names;
  Write("victim.conf", "secret");
  // Only the owner may read or write the victim, so a restore by root through a planted link would
  // show up as changed bytes or a changed mode.
  ASSERT_EQ(chmod(Host("victim.conf").c_str(), 0600), 0);
  // A directory everybody may write, as /tmp is.
  MakeDir("shared");
  // The leading 1 is the sticky bit: everybody may create entries here, but an ordinary user can't
  // remove or rename those of others.
  ASSERT_EQ(chmod(Host("shared").c_str(), 01777), 0);
  std::string victim = Host("victim.conf");
  int planted = AsOtherUser([&] {
    // The links cover a fixed temporary name, the first name the counter gives and a target
    // itself.
    for (const char* name : {"shared/app.conf.~restore", "shared/app.conf.~00001111", "shared/other.conf"}) {
      if (symlink(victim.c_str(), Host(name).c_str()) != 0) return 1;
    }
    // And a file of its own at the next name.
    std::ofstream(Host("shared/app.conf.~00002222")) << "theirs";
    return 0;
  });
  // 1 means that a link could not be made, 120 that the child could not change its user, and -1
  // that it did not end normally.
  ASSERT_EQ(planted, 0);

  // For app.conf the names 00001111 and 00002222 are both taken, so a restore that gets them from
  // the counter has to go on to 00003333. For other.conf the target itself is the planted link.
  for (const char* target : {"shared/app.conf", "shared/other.conf"}) {
    SCOPED_TRACE(target);
    VT_CBackupFile packet;
    packet.m_content.Assign(reinterpret_cast<const BYTE*>("new"), 3);
    EXPECT_TRUE(packet.Restore(Path(target)));
    EXPECT_EQ(Read(target), "new");
    EXPECT_FALSE(IsLink(target));  // a planted link at the target is replaced, not written through
  }
  EXPECT_EQ(Read("victim.conf"), "secret");
  EXPECT_EQ(Mode("victim.conf"), 0600u);
  EXPECT_TRUE(IsLink("shared/app.conf.~00001111"));
  EXPECT_EQ(Read("shared/app.conf.~00002222"), "theirs");
  // The full listing shows two things at once: the restores left no temporary file of their own,
  // and they removed none of the other user's entries except the link at other.conf.
  EXPECT_EQ(Names("shared"), (std::vector<std::string>{"app.conf", "app.conf.~00001111", "app.conf.~00002222",
                                                       "app.conf.~restore", "other.conf"}));
}

TEST_F(PacketTest, ARestoreReplacesAFifoAtItsTargetWithoutWaitingOnIt) {
  ASSERT_EQ(mkfifo(Host("pipe.txt").c_str(), 0666), 0);
  CString target = Path("pipe.txt");
  // Opening a FIFO for writing normally blocks until a reader opens it. In a child, such a wait
  // ends with the alarm after 20 s and gives -1, so the test fails instead of hanging.
  int result = InChild([target] {
    VT_CBackupFile packet;
    packet.m_content.Assign(reinterpret_cast<const BYTE*>("new"), 3);
    return packet.Restore(target) ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  struct stat st {};
  // lstat together with the ASSERT below must come before Read, which would itself block if the
  // FIFO were still there.
  ASSERT_EQ(lstat(Host("pipe.txt").c_str(), &st), 0);
  ASSERT_TRUE(S_ISREG(st.st_mode));  // reading the FIFO would wait
  EXPECT_EQ(Read("pipe.txt"), "new");
}

TEST_F(PacketTest, ARestoreWritesThroughItsOwnLinksAndKeepsThem) {
  struct Case {
    const char* name;
    // Each pair holds the place of a link and the text stored in it.
    std::vector<std::pair<const char*, std::string>> links;  // at the target first
    const char* file;                                      // where they end
    bool exists;
  };
  std::string elsewhere = Host("elsewhere");
  // In the relative chain, out/b.txt leads to out/hop.txt, which leads to elsewhere/b.txt. In the
  // dangling case the file at the end does not exist yet, and the restore has to create it there.
  const Case cases[] = {
      {"absolute", {{"out/a.txt", elsewhere + "/a.txt"}}, "elsewhere/a.txt", true},
      {"relative chain", {{"out/b.txt", "hop.txt"}, {"out/hop.txt", "../elsewhere/b.txt"}}, "elsewhere/b.txt", true},
      {"dangling", {{"out/c.txt", "../elsewhere/c.txt"}}, "elsewhere/c.txt", false},
  };
  MakeDir("elsewhere");
  MakeDir("out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exists) {
      Write(c.file, "old");
      ASSERT_EQ(chmod(Host(c.file).c_str(), 0640), 0);
    }
    for (const auto& [at, to] : c.links) ASSERT_EQ(symlink(to.c_str(), Host(at).c_str()), 0);
    VT_CBackupFile packet;
    packet.m_content.Assign(reinterpret_cast<const BYTE*>("new"), 3);
    EXPECT_TRUE(packet.Restore(Path(c.links.front().first)));
    for (const auto& link : c.links) EXPECT_TRUE(IsLink(link.first)) << link.first;
    EXPECT_EQ(Read(c.file), "new");
    if (c.exists) {
      EXPECT_EQ(Mode(c.file), 0640u);  // the file's permissions stay
    }
  }
  // Temporary files would show up here, whether they were made beside the link or beside the file
  // it leads to.
  EXPECT_EQ(Names("elsewhere"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(Names("out"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "hop.txt"}));
}

TEST_F(PacketTest, ARestoreThroughALinkSetsTheTimesAndAttributesOfTheFileItLeadsTo) {
  // The link itself keeps no attributes: the restore used to fail on it.
  MakeDir("elsewhere");
  Write("elsewhere/ro.txt", "kept");
  // The file starts read-only, so the packet's attributes of 0 have something to clear.
  ASSERT_EQ(chmod(Host("elsewhere/ro.txt").c_str(), 0444), 0);
  ASSERT_EQ(symlink(Host("elsewhere/ro.txt").c_str(), Host("target.txt").c_str()), 0);
  VT_CBackupFile packet;
  packet.m_content.Assign(reinterpret_cast<const BYTE*>("new"), 3);
  packet.m_timeWrite = VT_CTime(static_cast<DWORD>(1000000000));
  packet.m_bAttributes = 0;
  EXPECT_TRUE(packet.Restore(Path("target.txt")));
  EXPECT_TRUE(IsLink("target.txt"));
  EXPECT_EQ(Read("elsewhere/ro.txt"), "new");
  EXPECT_EQ(GetFileAttributes(Path("elsewhere/ro.txt")) & FILE_ATTRIBUTE_READONLY, 0u);
  CFileStatus status;
  // The time is read from the real file by its own path, so a time set on the link alone would not
  // pass.
  ASSERT_TRUE(CFile::GetStatus(Path("elsewhere/ro.txt"), status));
  EXPECT_EQ(status.m_mtime.GetTime(), 1000000000);
}

TEST_F(PacketTest, ARestoreOntoLinksThatLoopFailsAndWritesNothing) {
  MakeDir("out");
  ASSERT_EQ(symlink("self.txt", Host("out/self.txt").c_str()), 0);
  // a.txt and b.txt lead to each other, so following either one never reaches a file.
  ASSERT_EQ(symlink("b.txt", Host("out/a.txt").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", Host("out/b.txt").c_str()), 0);
  for (const char* target : {"out/self.txt", "out/a.txt"}) {
    SCOPED_TRACE(target);
    VT_CBackupFile packet;
    packet.m_content.Assign(reinterpret_cast<const BYTE*>("new"), 3);
    // Unlike a link planted by another user, a loop is not replaced: the restore reports failure
    // and the links stay.
    EXPECT_FALSE(packet.Restore(Path(target)));
  }
  for (const char* link : {"out/self.txt", "out/a.txt", "out/b.txt"}) EXPECT_TRUE(IsLink(link)) << link;
  EXPECT_EQ(Names("out"), (std::vector<std::string>{"a.txt", "b.txt", "self.txt"}));
}

TEST_F(PacketTest, ARestoreFollowsNoLinkOfAnotherUserEvenBehindItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: another user (uid 65534) plants the link";
  Write("victim.conf", "secret");
  ASSERT_EQ(chmod(Host("victim.conf").c_str(), 0600), 0);
  MakeDir("shared");
  ASSERT_EQ(chmod(Host("shared").c_str(), 01777), 0);
  std::string victim = Host("victim.conf");
  // hop.conf belongs to uid 65534, because the child makes it after changing its user.
  ASSERT_EQ(AsOtherUser([&] { return symlink(victim.c_str(), Host("shared/hop.conf").c_str()) == 0 ? 0 : 1; }), 0);
  // Root's own link leads to the planted one: the chain is not trusted, so
  // the target's link is replaced as a planted one would be.
  ASSERT_EQ(symlink(Host("shared/hop.conf").c_str(), Host("app.conf").c_str()), 0);
  VT_CBackupFile packet;
  packet.m_content.Assign(reinterpret_cast<const BYTE*>("new"), 3);
  EXPECT_TRUE(packet.Restore(Path("app.conf")));
  EXPECT_FALSE(IsLink("app.conf"));
  EXPECT_EQ(Read("app.conf"), "new");
  EXPECT_EQ(Read("victim.conf"), "secret");
  EXPECT_EQ(Mode("victim.conf"), 0600u);
  // Only the link at the target gives way to a regular file. The other user's link further along
  // the chain stays.
  EXPECT_TRUE(IsLink("shared/hop.conf"));
}

TEST_F(PacketTest, AWritableFileInADirectoryThatCannotBeWrittenIsRestoredInPlace) {
  Write("target.txt", "old");
  ASSERT_EQ(chmod(Host("target.txt").c_str(), 0644), 0);
  // The inode number tells the two ways of writing apart: a file rewritten in place keeps it,
  // while one renamed over the target brings its own.
  struct stat before {};
  ASSERT_EQ(stat(Host("target.txt").c_str(), &before), 0);
  CString target = Path("target.txt");
  auto restore = [target] {
    VT_CBackupFile packet;
    packet.m_content.Assign(reinterpret_cast<const BYTE*>("restored"), 8);
    return packet.Restore(target) ? 0 : 1;
  };
  int result;
  if (geteuid() == 0) {
    // Root may write any directory: the restore runs as a user who owns only the file.
    ASSERT_EQ(chown(Host("target.txt").c_str(), 65534, 65534), 0);
    // Without write permission on the directory, no temporary file can be created there and
    // nothing can be renamed over the target. InChild adds only read and enter bits, which 0555
    // already has.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
    result = AsOtherUser(restore);
  } else {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
    result = restore();
  }
  // The directory becomes writable again before the result is checked, so a failed check does not
  // leave it locked.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0700), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Read("target.txt"), "restored");
  struct stat after {};
  ASSERT_EQ(stat(Host("target.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

// note.txt exists beside Note.txt and must be the one written. only.txt exists only as Only.TXT,
// so that file takes the new text and keeps its spelling.
TEST_F(PacketTest, ARestoreTakesTheExactNameAndElseTheOneThatDiffersOnlyInCase) {
  Write("Note.txt", "other");
  Write("note.txt", "old");
  Write("Only.TXT", "old");
  for (const char* target : {"note.txt", "only.txt"}) {
    VT_CBackupFile packet;
    packet.m_content.Assign(reinterpret_cast<const BYTE*>("new"), 3);
    EXPECT_TRUE(packet.Restore(Path(target))) << target;
  }
  EXPECT_EQ(Read("note.txt"), "new");
  EXPECT_EQ(Read("Note.txt"), "other");
  EXPECT_EQ(Read("Only.TXT"), "new");  // the device's names ignore case
  // The names sort by character code, capitals first. A fourth entry would mean that only.txt had
  // been created beside Only.TXT.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Note.txt", "Only.TXT", "note.txt"}));
}
