// The registry shared between processes, and the store's file under trouble:
// concurrent writers, a killed writer, damaged or foreign files, a read-only
// state directory.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "tests/platform/registry/blob_pattern.h"
#include "tests/platform/registry/registry_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_state_dir.h"

namespace {

// The helper program is looked up in the directory that BinaryDir() names, so it has to be built
// there before these tests run.
std::string Helper() { return BinaryDir() + "/registry_helper"; }

// A file that cannot be opened gives an empty string, the same as a file of zero length. Callers
// that compare contents before and after therefore rely on the file being there first.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class RegistryProcesses : public ::testing::Test {
 protected:
  // The store is shared by the whole process, so a test must not inherit one opened by an earlier
  // test. gtest calls SetUp after dir_ is constructed and TearDown before it is destroyed, so both
  // closes happen while the directory exists.
  void SetUp() override { platform_test::CloseRegistry(); }
  void TearDown() override { platform_test::CloseRegistry(); }
  std::string DbPath() const { return dir_.path() + "/registry.db"; }
  TempStateDir dir_;
};

TEST_F(RegistryProcesses, ConcurrentWritersLoseNothing) {
  const int kCount = 120;
  // Both children are started before this process creates the key, so three processes can compete
  // to create it and then to write into it.
  Child a(Helper(), {"write-values", "A", std::to_string(kCount)});
  Child b(Helper(), {"write-values", "B", std::to_string(kCount)});
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Concurrent");
  for (int i = 0; i < kCount; ++i) {
    std::u16string name = u"C";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    ASSERT_EQ(SetDword(key, name.c_str(), i), ERROR_SUCCESS);
  }
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  // Values are looked up by prefix and number, A0 to C119, and each must hold its own number.
  for (char16_t prefix : {u'A', u'B', u'C'}) {
    for (int i = 0; i < kCount; ++i) {
      std::u16string name(1, prefix);
      for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
      // The start value lies outside 0 to 119, so a read that left it alone could not pass for a
      // stored number.
      DWORD v = 0xdeadbeef;
      ASSERT_EQ(GetDword(key, name.c_str(), &v), ERROR_SUCCESS) << static_cast<char>(prefix) << i;
      EXPECT_EQ(v, static_cast<DWORD>(i));
    }
  }
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  // Three writers with 120 values each make 360. The count also catches extra entries, which the
  // lookups by name would miss.
  EXPECT_EQ(values, 3u * kCount);
  RegCloseKey(key);
}

TEST_F(RegistryProcesses, ReadersNeverSeeATornValue) {
  Child writer(Helper(), {"write-blobs", "400"});
  std::vector<BYTE> buffer(64 * 1024);
  int reads = 0;
  bool running = true;
  while (running) {
    // The state is sampled before the read, not after it, so the last pass is sure to start when
    // the writer is done and the final value is checked as well.
    running = writer.Running();  // one more read after it ended
    HKEY key = nullptr;
    // The key may not exist yet while the writer starts. The loop still ends if it never appears,
    // because the next pass samples the writer again, and the count of reads then fails the test.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Torn", 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    // The size goes in as the room in the buffer and comes back as the length of the value, so it
    // has to be set again on each pass.
    DWORD size = static_cast<DWORD>(buffer.size()), type = 0;
    LONG rc = RegQueryValueEx(key, u"Blob", nullptr, &type, buffer.data(), &size);
    RegCloseKey(key);
    // The key can be seen before its first value is written, so a missing value is no error here.
    if (rc == ERROR_FILE_NOT_FOUND) continue;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    ASSERT_TRUE(CheckBlob(buffer.data(), size)) << "torn value of " << size << " bytes after " << reads << " reads";
    ++reads;
  }
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_GT(reads, 0);
}

TEST_F(RegistryProcesses, AKilledWriterLeavesAWorkingStore) {
  Child writer(Helper(), {"write-forever"});
  // Waiting for this line makes sure the helper has got going before it is killed; an earlier kill
  // could leave no key to look for.
  ASSERT_EQ(writer.ReadLine(), "started");
  writer.Kill();
  // A child ended by a signal has no exit code, and Wait() reports -1 for it.
  EXPECT_EQ(writer.Wait(), -1);
  // Opening checks the whole file; the killed process's last commit is there.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Killed", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  DWORD counter = 0;
  ASSERT_EQ(GetDword(key, u"Counter", &counter), ERROR_SUCCESS);
  // The kill lands at an arbitrary moment, so the exact count is unknown and only a lower bound
  // can be tested.
  EXPECT_GE(counter, 20u);
  // Writing and flushing show that the dead process left no lock behind that would stop the next
  // writer.
  EXPECT_EQ(SetDword(key, u"After", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Builds a good registry, then lets `damage` change the file.
std::string MakeRegistryFile(const std::string& path) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Veltrona\\kalVNCSrv");
  // The two letters keep all 40 names distinct: 0 gives ValueAa, 25 gives ValueZa, 26 starts again
  // with ValueAb and 39 gives ValueNb.
  for (int i = 0; i < 40; ++i) SetDword(key, (u"Value" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                              std::u16string(1, static_cast<char16_t>(u'a' + i / 26))).c_str(), i);
  RegCloseKey(key);
  // The store must be closed before the file is read, since recent changes may still be in the log
  // beside it and the bytes returned would lack them.
  platform_test::CloseRegistry();
  return ReadFile(path);
}

// Makes a sound SQLite file whose only table is not one of the registry's, so nothing but its
// schema tells it apart.
std::string ForeignDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ReadFile(path);
}

TEST_F(RegistryProcesses, DamagedOrForeignFilesAreReportedAndNeverWritten) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing; it also lets
    // ForeignDatabase stand in the same table.
    std::string (*make)(const std::string& path);
  } cases[] = {
      {"text file", [](const std::string&) { return std::string("this is not a database\n"); }},
      {"short file", [](const std::string&) { return std::string("SQLite format 3"); }},
      {"foreign database", ForeignDatabase},
      {"truncated registry", [](const std::string& p) { return MakeRegistryFile(p).substr(0, 3000); }},
      {"schema page smashed",
       [](const std::string& p) {
         std::string bytes = MakeRegistryFile(p);
         // The first 100 bytes are SQLite's file header and stay intact, so the file still looks
         // like a database until the rest of its first page is read.
         for (size_t i = 100; i < 4096; ++i) bytes[i] = static_cast<char>(0xA5);
         return bytes;
       }},
      {"data pages smashed",
       [](const std::string& p) {
         std::string bytes = MakeRegistryFile(p);
         // Leaves the first 4096 bytes whole and fills the rest with the low byte of i * 7, which
         // runs 0, 7, 14 and so on from offset 4096. The damage shows only when later pages are
         // examined.
         for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
         return bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own state directory, set up before c.make runs, so that a registry built
    // there lies at this path.
    TempStateDir dir;
    const std::string path = dir.path() + "/registry.db";
    std::string bytes = c.make(path);
    WriteFile(path, bytes);
    // Drops whatever the maker left open, so the calls below have to open the file as it now
    // stands on disk.
    platform_test::CloseRegistry();

    HKEY key = nullptr;
    DWORD v = 0;
    WCHAR name[32];
    DWORD length = 32;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_BADDB);
    // The calls from here on use the predefined root, as no key could be opened. Each must report
    // the bad store by itself, whether it reads or writes.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"V", 1), ERROR_BADDB);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, u"V", &v), ERROR_BADDB);
    EXPECT_EQ(RegEnumKeyEx(HKEY_LOCAL_MACHINE, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_BADDB);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Software"), ERROR_BADDB);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_BADDB);
    // The problem text has to name the file, so that a person can find out which one is damaged.
    EXPECT_NE(RegistryStoreProblem().find(path), std::string::npos) << RegistryStoreProblem();
    // Closed before the comparison, so that anything written as late as the close would be noticed
    // too.
    platform_test::CloseRegistry();
    EXPECT_TRUE(ReadFile(path) == bytes) << "the file was changed";
  }
}

// Runs the read-only checks in a helper process that cannot write the
// directory (as an unprivileged user when the tests run as root).
void ExpectReadOnlyBehaviour(const std::string& dir, bool hasData) {
  // Root is not held back by permission bits, so the helper runs as another user, who must own the
  // directory and files to get at them. The log files may be absent, hence the test for each name.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    for (const char* suffix : {"/registry.db", "/registry.db-wal", "/registry.db-shm"})
      if (access((dir + suffix).c_str(), F_OK) == 0) {
        ASSERT_EQ(chown((dir + suffix).c_str(), 65534, 65534), 0);
      }
  }
  // Mode 0500 lets the owner list and enter the directory but not create or remove files in it.
  // The database file keeps its own mode.
  ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
  ChildOptions options;
  options.asUnprivileged = true;
  ChildResult r = RunChild(Helper(), {"check-read-only", hasData ? "1" : "0"}, options);
  // Restored before the skip and the check, so that the directory can be cleaned up whatever the
  // outcome.
  chmod(dir.c_str(), 0700);
  // The skip returns from this function only; the calling test goes on with its remaining checks.
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(RegistryProcesses, ReadOnlyDirectoryStillReads) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\RO");
  ASSERT_EQ(SetDword(key, u"Value", 42), ERROR_SUCCESS);
  RegCloseKey(key);
  // After the close no process has the store open, so the helper has to open it without a running
  // writer. The next test covers the other case.
  platform_test::CloseRegistry();
  std::string before = ReadFile(DbPath());
  ExpectReadOnlyBehaviour(dir_.path(), true);
  EXPECT_TRUE(ReadFile(DbPath()) == before);
}

TEST_F(RegistryProcesses, ReadOnlyDirectoryWhileAWriterHasTheLogOpen) {
  // This process keeps the database open, so the log files stay beside it.
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\RO");
  ASSERT_EQ(SetDword(key, u"Value", 42), ERROR_SUCCESS);
  RegCloseKey(key);
  // Guards the premise: without a log file this test would only repeat the one above.
  ASSERT_EQ(access((DbPath() + "-wal").c_str(), F_OK), 0);
  ExpectReadOnlyBehaviour(dir_.path(), true);
}

TEST_F(RegistryProcesses, ReadOnlyFileIsReadWithoutCreatingFilesBesideIt) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\RO");
  ASSERT_EQ(SetDword(key, u"Value", 42), ERROR_SUCCESS);
  RegCloseKey(key);
  platform_test::CloseRegistry();
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir_.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(DbPath().c_str(), 65534, 65534), 0);
  }
  // Here only the file is read-only while the directory stays writable, so files could be created
  // beside it and the last two checks mean something.
  ASSERT_EQ(chmod(DbPath().c_str(), 0400), 0);
  ChildOptions options;
  options.asUnprivileged = true;
  ChildResult r = RunChild(Helper(), {"check-read-only", "1"}, options);
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Files left beside it would keep the read-only mode and hinder a later writer.
  EXPECT_NE(access((DbPath() + "-shm").c_str(), F_OK), 0);
  EXPECT_NE(access((DbPath() + "-wal").c_str(), F_OK), 0);
}

TEST_F(RegistryProcesses, ReadOnlyDirectoryWithoutADatabaseIsEmpty) {
  ExpectReadOnlyBehaviour(dir_.path(), false);
  // Looking for data must not have created the database. The directory is writable again by now,
  // so this looks at what the helper left.
  EXPECT_NE(access(DbPath().c_str(), F_OK), 0);
}

TEST_F(RegistryProcesses, ReadsCreateNothingAndTheFileIsAlwaysOwnerOnly) {
  struct stat st = {};
  for (bool emptyFile : {false, true}) {
    SCOPED_TRACE(emptyFile ? "zero-length file with a loose mode" : "no file");
    TempStateDir dir;
    const std::string path = dir.path() + "/registry.db";
    if (emptyFile) {
      // A file of zero length counts as an empty store, not as a damaged one, so the reads below
      // expect the same results as with no file.
      WriteFile(path, "");
      ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    }
    platform_test::CloseRegistry();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(SubKeyNames(HKEY_LOCAL_MACHINE).empty());
    // A flush with nothing to write succeeds and, like the reads, must not create the file.
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    if (emptyFile) {
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_size, 0);
      // Reads leave even the loose mode of an empty file alone; it is tightened by the first write
      // below. The mask removes the file type bits from st_mode.
      EXPECT_EQ(st.st_mode & 0777, 0644u);
    } else {
      EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
    EXPECT_NE(access((path + "-wal").c_str(), F_OK), 0);

    // The first change makes the file, owner-only, and what the reads saw goes on.
    key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\New");
    EXPECT_EQ(SetDword(key, u"V", 5), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Reopening makes the next listing come from the file rather than from anything kept in
    // memory.
    platform_test::CloseRegistry();
    EXPECT_EQ(SubKeyNames(HKEY_LOCAL_MACHINE), std::vector<std::u16string>{u"Software"});
    // Closed before the directory of this pass is removed at the end of the loop body.
    platform_test::CloseRegistry();
  }
}

TEST_F(RegistryProcesses, AWriterNoticesTheFileAnotherProcessMadeAfterItsReads) {
  // This first read finds no file. The store is deliberately not closed afterwards, so the second
  // listing shows that the empty result was not held on to.
  EXPECT_TRUE(SubKeyNames(HKEY_LOCAL_MACHINE).empty());
  ChildResult r = RunChild(Helper(), {"write-values", "x", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SubKeyNames(HKEY_LOCAL_MACHINE), std::vector<std::u16string>{u"Software"});
}

TEST_F(RegistryProcesses, AWritableStoreWithALooseModeIsMadeOwnerOnly) {
  RegCloseKey(MustCreate(HKEY_LOCAL_MACHINE, u"Software"));
  platform_test::CloseRegistry();
  ASSERT_EQ(chmod(DbPath().c_str(), 0644), 0);
  // Unlike the empty file above, a store with content has its mode tightened as soon as it is
  // opened, even for a read.
  EXPECT_EQ(SubKeyNames(HKEY_LOCAL_MACHINE), std::vector<std::u16string>{u"Software"});
  struct stat st = {};
  ASSERT_EQ(stat(DbPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
