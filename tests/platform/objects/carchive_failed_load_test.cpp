// A load that fails half-way deletes what the archive made during it, once,
// and leaves nothing in the load map that points at a deleted object.
#include <gtest/gtest.h>

#include <set>

#include "platform/objects/afxcoll.h"
#include "tests/support/archive_bytes.h"

namespace failed_load_test {

// Counts its live instances, so a leak or a second delete shows as a count.
class CLive : public CObject {
  DECLARE_SERIAL(CLive)
 public:
  CLive() { ++live; }
  ~CLive() override { --live; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << value;
    else ar >> value;
  }
  BYTE value = 0;
  static int live;
};
int CLive::live = 0;
IMPLEMENT_SERIAL(CLive, CObject, 0)

}  // namespace failed_load_test
using namespace failed_load_test;

namespace {

// New-class descriptions as they appear in the data.
const char* const kLiveClass = "FF FF 00 00 05 00 43 4C 69 76 65";
const char* const kObListClass = "FF FF 00 00 07 00 43 4F 62 4C 69 73 74";
const char* const kObArrayClass = "FF FF 00 00 08 00 43 4F 62 41 72 72 61 79";

// Deletes every object reachable from a loaded collection once (elements may repeat).
void DeleteTree(CObject* object, std::set<CObject*>& seen) {
  if (object == nullptr || !seen.insert(object).second) return;
  if (auto* list = dynamic_cast<CObList*>(object)) {
    for (POSITION p = list->GetHeadPosition(); p != nullptr;) DeleteTree(list->GetNext(p), seen);
  }
  delete object;
}

class FailedLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { liveAtStart_ = CLive::live; }
  void TearDown() override { EXPECT_EQ(CLive::live, liveAtStart_); }
  int liveAtStart_ = 0;
};

}  // namespace

TEST_F(FailedLoadTest, ListWhoseSecondElementIsCutShortKeepsNothing) {
  // Two elements: a whole one, then a new object of the same class with no body.
  LoadArchive in(Concat({Hex("02 00"), Hex(kLiveClass), Hex("11 01 80")}));
  CObList list;
  EXPECT_EQ(ArchiveCause([&] { list.Serialize(in.ar()); }), CArchiveException::endOfFile);
  EXPECT_TRUE(list.IsEmpty());
}

TEST_F(FailedLoadTest, FailedLoadsDeleteEachCreatedObjectOnce) {
  struct Case {
    const char* name;
    Bytes bytes;
    const CRuntimeClass* requested;
  } cases[] = {
      // Element 2 refers back to element 1; element 3 is cut short.
      {"list with a repeated element", Concat({Hex("03 00"), Hex(kLiveClass), Hex("11 02 00 01 80")}), nullptr},
      {"list read as an object, with a nested list",
       Concat({Hex(kObListClass), Hex("03 00"), Hex(kLiveClass), Hex("11 01 80 01 00 03 80 22")}),
       RUNTIME_CLASS(CObList)},
      {"array read as an object", Concat({Hex(kObArrayClass), Hex("02 00"), Hex(kLiveClass), Hex("11 03 80")}),
       RUNTIME_CLASS(CObArray)},
      {"map read as an object",
       Concat({Hex("FF FF 00 00 0E 00 43 4D 61 70 53 74 72 69 6E 67 54 6F 4F 62 02 00 01 61"), Hex(kLiveClass),
               Hex("11 01 62 03 80")}),
       RUNTIME_CLASS(CMapStringToOb)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadArchive in(c.bytes);
    if (c.requested == nullptr) {
      CObList list;
      EXPECT_EQ(ArchiveCause([&] { list.Serialize(in.ar()); }), CArchiveException::endOfFile);
      EXPECT_TRUE(list.IsEmpty());
    } else {
      EXPECT_EQ(ArchiveCause([&] { in.ar().ReadObject(c.requested); }), CArchiveException::endOfFile);
    }
    EXPECT_EQ(CLive::live, liveAtStart_);
  }
}

TEST_F(FailedLoadTest, MapWithARepeatedKeyIsRefusedAndKeepsNothing) {
  // The second value for a key would push the first out of the map.
  struct Case {
    const char* name;
    const char* first;
    const char* second;
  } cases[] = {
      {"key \"a\" twice", "01 61", "01 61"},
      {"keys equal up to a zero character", "FF FE FF 03 61 00 00 00 62 00", "FF FE FF 03 61 00 00 00 63 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadArchive in(Concat({Hex("FF FF 00 00 0E 00 43 4D 61 70 53 74 72 69 6E 67 54 6F 4F 62 02 00"), Hex(c.first),
                           Hex(kLiveClass), Hex("11"), Hex(c.second), Hex("03 80 22")}));
    EXPECT_EQ(ArchiveCause([&] { in.ar().ReadObject(RUNTIME_CLASS(CMapStringToOb)); }),
              CArchiveException::genericException);
    EXPECT_EQ(CLive::live, liveAtStart_);
  }
}

TEST_F(FailedLoadTest, SuccessfulLoadHandsEveryObjectToTheCaller) {
  LoadArchive in(Concat({Hex(kObListClass), Hex("02 00"), Hex(kLiveClass), Hex("11 01 80 01 00 03 80 22")}));
  CObject* loaded = in.ar().ReadObject(RUNTIME_CLASS(CObList));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(CLive::live, liveAtStart_ + 2);
  std::set<CObject*> seen;
  DeleteTree(loaded, seen);
}

TEST_F(FailedLoadTest, FailedMapLoadLeavesTheMapAsItWas) {
  // The load replaces key "a", then runs out of data at key "c".
  CLive kept, other;
  CMapStringToOb objects;
  objects.SetAt(u"a", &kept);
  objects.SetAt(u"b", &other);
  LoadArchive in(Concat({Hex("02 00 01 61"), Hex(kLiveClass), Hex("11 01 63")}));
  EXPECT_EQ(ArchiveCause([&] { objects.Serialize(in.ar()); }), CArchiveException::endOfFile);
  EXPECT_EQ(objects.GetCount(), 2);
  CObject* value = nullptr;
  ASSERT_TRUE(objects.Lookup(u"a", value));
  EXPECT_EQ(value, &kept);
  ASSERT_TRUE(objects.Lookup(u"b", value));
  EXPECT_EQ(value, &other);

  CMapStringToString texts;
  texts.SetAt(u"a", u"old");
  LoadArchive cut(Hex("02 00 01 61 03 6E 65 77 01 63"));  // "a" = "new", then "c" without its value
  EXPECT_EQ(ArchiveCause([&] { texts.Serialize(cut.ar()); }), CArchiveException::endOfFile);
  EXPECT_EQ(texts.GetCount(), 1);
  CString text;
  ASSERT_TRUE(texts.Lookup(u"a", text));
  EXPECT_EQ(text, u"old");
}
