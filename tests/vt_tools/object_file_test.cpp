// Objects in files: store and load with and without class information,
// cloning and copying through memory files, and the reports of caught failures.
#include "vt_tools/object_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/archive_bytes.h"
#include "vt_tools/backup_file.h"
#include "vt_tools/oblist_sync.h"
#include "vt_tools/trace_output.h"

namespace {

// The trace sink is a plain function without a context argument, so the texts it receives have to
// be collected in a global.
std::vector<std::u16string> g_reports;
void Collect(LPCWSTR text) { g_reports.emplace_back(text); }

// Redirects the trace output for the length of one test. It starts with an empty list and puts the
// previous sink back when it goes out of scope, also when an ASSERT leaves the test early.
class Reports {
 public:
  Reports() {
    g_reports.clear();
    previous_ = vt_test::SetTraceSink(&Collect);
  }
  ~Reports() { vt_test::SetTraceSink(previous_); }

 private:
  vt_test::TraceSink previous_;
};

// Fills the fields with values the tests can recognise, so that one lost in a round trip shows.
// The caller owns the packet.
VT_CBackupFile* SamplePacket() {
  auto* packet = new VT_CBackupFile;
  packet->m_strSource = u"\\src\\a.txt";
  packet->m_strTarget = u"\\dst\\a.txt";
  packet->m_strArguments = u"-q";
  packet->m_wAction = 2;
  packet->m_dwSize = 3;
  packet->m_timeWrite = VT_CTime(1234u);
  packet->m_bAttributes = 0x21;
  packet->m_content.Assign(reinterpret_cast<const BYTE*>("abc"), 3);
  return packet;
}

}  // namespace

TEST(ObjectFile, CloneOfAPacketIsANewPacketWithEqualFieldsAndContent) {
  std::unique_ptr<VT_CBackupFile> packet(SamplePacket());
  std::unique_ptr<CObject> clone(CloneObject(packet.get(), nullptr));
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone.get(), packet.get());
  // CloneObject returns a plain CObject, so the cast also proves that the clone has the packet's
  // class.
  auto* copy = dynamic_cast<VT_CBackupFile*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetRuntimeClass(), RUNTIME_CLASS(VT_CBackupFile));
  EXPECT_EQ(copy->m_strSource, packet->m_strSource);
  EXPECT_EQ(copy->m_strTarget, packet->m_strTarget);
  EXPECT_EQ(copy->m_strArguments, packet->m_strArguments);
  EXPECT_EQ(copy->m_wAction, 2);
  EXPECT_EQ(copy->m_dwSize, 3u);
  EXPECT_EQ(copy->m_timeWrite, packet->m_timeWrite);
  EXPECT_EQ(copy->m_bAttributes, 0x21);
  ASSERT_EQ(copy->m_content.GetLength(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy->m_content.GetData()), 3), "abc");
}

TEST(ObjectFile, CopyObjectStateCopiesIntoAnExistingObjectAndRefusesNull) {
  std::unique_ptr<VT_CBackupFile> source(SamplePacket());
  VT_CBackupFile target;
  EXPECT_TRUE(CopyObjectState(source.get(), &target, nullptr));
  EXPECT_EQ(target.m_strTarget, source->m_strTarget);
  EXPECT_EQ(target.m_content.GetLength(), 3u);
  EXPECT_FALSE(CopyObjectState(source.get(), nullptr, nullptr));
  EXPECT_FALSE(CopyObjectState(nullptr, &target, nullptr));

  CMemFile file;
  EXPECT_FALSE(StoreObjectDirect(&file, nullptr, nullptr));
  EXPECT_FALSE(LoadObjectDirect(&file, nullptr, nullptr));
  // The refusal of a null object comes before any writing, so the file is still empty.
  EXPECT_EQ(file.GetLength(), 0u);
}

TEST(ObjectFile, StoreAndLoadThroughAFileOfAnyClass) {
  VT_CObListSync list;
  CMemFile file;
  ASSERT_TRUE(StoreObject(&file, &list, nullptr));
  // Storing leaves the position at the end of the file, so loading from there would find nothing.
  file.SeekToBegin();
  // No class is named here: StoreObject wrote it along with the object, and LoadObject creates the
  // right one from that. The caller owns the result.
  std::unique_ptr<CObject> loaded(LoadObject(&file, nullptr));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetRuntimeClass(), RUNTIME_CLASS(VT_CObListSync));
}

TEST(ObjectFile, ATruncatedFileMakesLoadObjectReturnNullAndReportWhy) {
  Reports reports;
  std::unique_ptr<VT_CBackupFile> packet(SamplePacket());
  CMemFile stored;
  ASSERT_TRUE(StoreObject(&stored, packet.get(), nullptr));
  Bytes all(stored.GetBuffer(), stored.GetBuffer() + stored.GetLength());
  // Cuts off only the last byte, then half, then all but one byte, so that the data ends at
  // different stages of loading.
  for (size_t keep : {all.size() - 1, all.size() / 2, size_t{1}}) {
    SCOPED_TRACE(keep);
    Bytes cut(all.begin(), all.begin() + static_cast<long>(keep));
    // The file works directly on the vector's memory, so cut has to outlive it.
    CMemFile file(cut.data(), static_cast<UINT>(cut.size()));
    EXPECT_EQ(LoadObject(&file, nullptr), nullptr);
  }
  ASSERT_EQ(g_reports.size(), 3u);
  // rfind with position 0 tests for a prefix, since the rest of the text may vary. Error 3 of
  // CArchiveException is endOfFile.
  EXPECT_EQ(g_reports[0].rfind(u"Exception File in Objekt: CArchiveException Error:3 ", 0), 0u);

  VT_CBackupFile target;
  Bytes cut(all.begin(), all.begin() + 5);
  CMemFile file(cut.data(), static_cast<UINT>(cut.size()));
  EXPECT_FALSE(LoadObjectDirect(&file, &target, nullptr));
  EXPECT_EQ(g_reports.back().rfind(u"Exception File in Objekt Direkt: CArchiveException Error:3 ", 0), 0u);
}

TEST(ObjectFile, StoreFailuresAreReportedWithTheirKind) {
  Reports reports;
  std::unique_ptr<VT_CBackupFile> packet(SamplePacket());
  BYTE fixed[4];
  // A CMemFile attached to a buffer without a growth size cannot be enlarged, so writing more than
  // these 4 bytes throws a CMemoryException.
  CMemFile tooSmall(fixed, sizeof fixed);  // cannot grow
  EXPECT_FALSE(StoreObject(&tooSmall, packet.get(), nullptr));
  CMemFile tooSmallToo(fixed, sizeof fixed);
  EXPECT_FALSE(StoreObjectDirect(&tooSmallToo, packet.get(), nullptr));
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], u"Exception Objekt in File Error: CMemoryException Out of memory.");
  EXPECT_EQ(g_reports[1], u"Exception Objekt in File Direkt Error: CMemoryException Out of memory.");
  // A failed store leaves the packet intact: it can still be cloned.
  std::unique_ptr<CObject> clone(CloneObject(packet.get(), nullptr));
  EXPECT_NE(clone, nullptr);
}

TEST(ObjectFile, FileErrorsNameCauseAndOsError) {
  Reports reports;
  CFile closed;  // no handle: every write fails
  std::unique_ptr<VT_CBackupFile> packet(SamplePacket());
  EXPECT_FALSE(StoreObject(&closed, packet.get(), nullptr));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].rfind(u"Exception Objekt in File Error: CFileException Error:", 0), 0u);
  // 0x6 is ERROR_INVALID_HANDLE, the system's answer to a write without an open file.
  EXPECT_NE(g_reports[0].find(u" lOsError:0x6 "), std::u16string::npos);
}

TEST(ObjectFile, TheLibrarysClassRecordsAreRegistered) {
  for (const char* name : {"VT_CBackupFile", "VT_CObListSync"}) {
    SCOPED_TRACE(name);
    // Creation by name succeeds only for a class whose record is registered, which loading an
    // object from a file relies on too.
    std::unique_ptr<CObject> object(CRuntimeClass::CreateObject(name));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
    EXPECT_EQ(object->GetRuntimeClass()->m_wSchema, 0u);
  }
  // This class can be found by name but not serialised, so it is checked only for its record and
  // base class.
  const CRuntimeClass* window = CRuntimeClass::FromName("VT_CThreadSwitch");
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsSerializable());
  EXPECT_STREQ(window->GetBaseClass()->m_lpszClassName, "CWnd");
}

namespace {

// An object whose Serialize fails with what the run-time library throws.
class ThrowingObject : public CObject {
 public:
  explicit ThrowingObject(int kind) : kind_(kind) {}
  // Called for storing and loading alike, so one object makes each of the functions under test
  // fail. The int thrown last is no exception class at all and is caught only by a catch-all
  // handler.
  void Serialize(CArchive&) override {
    if (kind_ == 0) throw std::bad_alloc();
    if (kind_ == 1) throw std::length_error("too long");
    throw 7;
  }

 private:
  int kind_;
};

}  // namespace

TEST(ObjectFile, FailuresOutsideTheFrameworksExceptionsGiveTheDocumentedResult) {
  Reports reports;
  // One text for each kind: bad_alloc is reported as a CMemoryException, length_error with its own
  // message, and the int, which carries no text, as "none".
  const char16_t* expected[] = {u"CMemoryException none", u"CException too long", u"CException none"};
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    ThrowingObject object(kind);
    CMemFile file;
    g_reports.clear();
    EXPECT_FALSE(StoreObjectDirect(&file, &object, nullptr));
    EXPECT_FALSE(LoadObjectDirect(&file, &object, nullptr));
    // Source and target may be the same object here, because the first Serialize throws before
    // anything is copied. This failure is reported as well, which makes three reports for each
    // kind.
    EXPECT_FALSE(CopyObjectState(&object, &object, nullptr));
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_EQ(g_reports[0], std::u16string(u"Exception Objekt in File Direkt Error: ") + expected[kind]);
    EXPECT_EQ(g_reports[1], std::u16string(u"Exception File in Objekt Direkt: ") + expected[kind]);
  }
}
