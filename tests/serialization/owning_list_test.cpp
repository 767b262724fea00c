// VT_COwningList: ownership, assignment, archive form and bad streams.
#include "serialization/owning_list.h"

#include <gtest/gtest.h>

#include "tests/support/archive_bytes.h"

namespace owning_list_test {

// The element type of the lists under test. Every constructor, the copy constructor included,
// raises `live` and the destructor lowers it, so clones and derived elements are counted as well.
// The fixture compares this count before and after each test to find elements that were leaked or
// deleted twice. A new constructor has to count too, or that check goes wrong.
class CListItem : public CObject {
  DECLARE_SERIAL(CListItem)
 public:
  CListItem() { ++live; }
  explicit CListItem(DWORD v) : value(v) { ++live; }
  CListItem(const CListItem& other) : CObject(), value(other.value) { ++live; }
  ~CListItem() override { --live; }
  // The value is the whole archive form, four bytes with the lowest first: 0x0A becomes 0A 00 00
  // 00 in the streams below.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << value;
    else ar >> value;
  }
  DWORD value = 0;
  static int live;
};
int CListItem::live = 0;

// Adds no data and differs from its base only by runtime class. This is what decides whether an
// element is stored bare or with its class.
class CListItemEx : public CListItem {
  DECLARE_SERIAL(CListItemEx)
};

// Can be serialized but is not a CListItem, so a list must refuse it on loading.
class CUnrelated : public CObject {
  DECLARE_SERIAL(CUnrelated)
};

// The schema number 0 given here is the 00 00 that follows FF FF in the class descriptions below;
// the length of the name and the name come next.
IMPLEMENT_SERIAL(CListItem, CObject, 0)
IMPLEMENT_SERIAL(CListItemEx, CListItem, 0)
IMPLEMENT_SERIAL(CUnrelated, CObject, 0)

}  // namespace owning_list_test
using namespace owning_list_test;

namespace {

using ItemList = VT_COwningList<CListItem>;

// GetNext returns the element at p and moves p on, to null after the last one, so the loop needs
// no step of its own.
std::vector<DWORD> Values(const ItemList& list) {
  std::vector<DWORD> out;
  for (POSITION p = list.GetHeadPosition(); p != nullptr;) out.push_back(list.GetNext(p)->value);
  return out;
}

// "CListItem" as a new-class description.
const char* const kItemClass = "FF FF 00 00 09 00 43 4C 69 73 74 49 74 65 6D";

// Everything a test allocates is gone again when it ends.
class OwningListTest : public ::testing::Test {
 protected:
  // The count at the start is remembered instead of expecting zero, so a leak in one test does not
  // fail those after it.
  void SetUp() override { liveAtStart_ = CListItem::live; }
  // Runs after the test body has returned, when its local lists have already been destroyed and
  // have freed what they own.
  void TearDown() override { EXPECT_EQ(CListItem::live, liveAtStart_); }

 private:
  int liveAtStart_ = 0;
};

}  // namespace

TEST_F(OwningListTest, OwningListDeletesItsElementsAndClonesOnAssignment) {
  auto* source = new ItemList(TRUE, 10);
  for (DWORD v : {1u, 2u, 3u}) source->AddTail(new CListItem(v));
  // Its value stays at the default 0, which is the last number in the lists expected below.
  source->AddTail(new CListItemEx);
  ItemList copy(FALSE, 2);
  copy.AddTail(new CListItem(99));  // not owned by `copy`: goes with the temp below
  // The assignment below drops item 99 from a list that does not own it and so does not delete it.
  // Without this pointer it would leak and fail the fixture's count.
  std::unique_ptr<CListItem> stray(copy.GetHead());
  copy = *source;
  EXPECT_TRUE(copy.OwnsElements());
  EXPECT_EQ(Values(copy), (std::vector<DWORD>{1, 2, 3, 0}));
  EXPECT_NE(copy.GetHead(), source->GetHead());
  // The clone of a derived element is made by the element type's copy: a CListItem.
  EXPECT_EQ(copy.GetTail()->GetRuntimeClass(), RUNTIME_CLASS(CListItem));
  // Deletes the source's own elements. The copy must still be readable afterwards, which it would
  // not be if it shared them.
  delete source;
  EXPECT_EQ(Values(copy), (std::vector<DWORD>{1, 2, 3, 0}));
  ItemList& same = copy;  // self-assignment, unseen by the compiler's warning
  // Emptying the target before copying would lose everything here, as source and target are the
  // same list.
  copy = same;
  EXPECT_EQ(copy.GetCount(), 4);
}

TEST_F(OwningListTest, NonOwningListSharesPointersAndDeletesNothing) {
  CListItem a(1), b(2);
  ItemList shared(FALSE);
  shared.AddTail(&a);
  shared.AddTail(&b);
  ItemList other(TRUE);
  // Assignment takes over the ownership flag as well: `other` was made owning, but now holds
  // pointers to objects on the stack that it must never delete.
  other = shared;
  EXPECT_FALSE(other.OwnsElements());
  EXPECT_EQ(other.GetHead(), &a);
  other.Clear();
  shared.Clear();
  EXPECT_TRUE(shared.IsEmpty());
  EXPECT_EQ(a.value, 1u);
}

TEST_F(OwningListTest, EmptyListWithoutElementClass) {
  ItemList list;
  Bytes bytes = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
  // The bytes are a word 1, the ownership flag 01, 00 for no element class, and the count 00 00.
  EXPECT_EQ(ToHex(bytes), "01 00 01 00 00 00");
}

TEST_F(OwningListTest, ElementsWithoutElementClassTravelAsObjectReferences) {
  ItemList list;
  list.AddTail(new CListItem(0x0A));
  list.AddTail(new CListItem(0x0B));
  Bytes bytes = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
  // After the count of 2 each element has a marker 00 and an object reference. The first brings
  // the full class description, which becomes class 1; the second names it with 01 80, that is
  // 0x8001, the class flag plus index 1.
  EXPECT_EQ(ToHex(bytes), ToHex(Concat({Hex("01 00 01 00 02 00 00"), Hex(kItemClass),
                                        Hex("0A 00 00 00 00 01 80 0B 00 00 00")})));
  LoadArchive in(bytes);
  ItemList back;
  back.AddTail(new CListItem(7));  // loading appends
  back.Serialize(in.ar());
  EXPECT_EQ(Values(back), (std::vector<DWORD>{7, 0x0A, 0x0B}));
  EXPECT_TRUE(in.AtEnd());
}

TEST_F(OwningListTest, ElementClassMembersTravelBareAndOthersAsReferences) {
  ItemList list(TRUE, 10, RUNTIME_CLASS(CListItem));
  list.AddTail(new CListItem(1));
  auto* ex = new CListItemEx;
  ex->value = 2;
  list.AddTail(ex);
  list.AddTail(new CListItem(3));
  Bytes bytes = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
  // The flag 01 is followed by the element class and the count of 3. Elements of exactly that
  // class are a marker 01 and their value. The CListItemEx has marker 00 and a reference with its
  // own class description, since a bare value would bring it back as a CListItem.
  EXPECT_EQ(ToHex(bytes), ToHex(Concat({Hex("01 00 01 01"), Hex(kItemClass), Hex("03 00"),
                                        Hex("01 01 00 00 00"),
                                        Hex("00 FF FF 00 00 0B 00 43 4C 69 73 74 49 74 65 6D 45 78 02 00 00 00"),
                                        Hex("01 03 00 00 00")})));
  LoadArchive in(bytes);
  ItemList back;
  back.Serialize(in.ar());
  EXPECT_EQ(Values(back), (std::vector<DWORD>{1, 2, 3}));
  POSITION p = back.GetHeadPosition();
  EXPECT_EQ(back.GetNext(p)->GetRuntimeClass(), RUNTIME_CLASS(CListItem));
  EXPECT_EQ(back.GetNext(p)->GetRuntimeClass(), RUNTIME_CLASS(CListItemEx));
  EXPECT_EQ(back.GetNext(p)->GetRuntimeClass(), RUNTIME_CLASS(CListItem));
  // The class read with the stream does not become the list's element class.
  EXPECT_EQ(back.ElementClass(), nullptr);
}

TEST_F(OwningListTest, NonOwningFormIsWrittenButRefusedOnLoading) {
  CListItem a(1);
  ItemList shared(FALSE);
  shared.AddTail(&a);
  Bytes bytes = StoreBytes([&](CArchive& ar) { shared.Serialize(ar); });
  // The word 1, the ownership flag, the count, and four bytes for the single element. Those last
  // four are left out of the comparison below.
  ASSERT_EQ(bytes.size(), 2u + 1 + 2 + 4);
  EXPECT_EQ(ToHex(Bytes(bytes.begin(), bytes.begin() + 5)), "01 00 00 01 00");

  LoadArchive in(Hex("01 00 00 01 00 78 56 34 12"));
  ItemList back;
  back.AddTail(new CListItem(5));
  // The flag 00 after the first word has to stop the load before the list is changed, as the two
  // checks below show.
  EXPECT_EQ(ArchiveCause([&] { back.Serialize(in.ar()); }), CArchiveException::genericException);
  EXPECT_TRUE(back.OwnsElements());  // its element is still owned and freed
  EXPECT_EQ(Values(back), (std::vector<DWORD>{5}));
}

TEST_F(OwningListTest, MalformedStreamsAreRejectedWithoutLeaks) {
  // Elements loaded before the failure stay in the list, which owns and frees them. In the case of
  // the second reference, 02 00 names the element just loaded; accepting it would put one object
  // into the list twice and delete it twice. In the last case FF FF announces a long count, FE FF
  // FF FF or 4294967294, with data for one element only.
  struct Case {
    const char* name;
    Bytes bytes;
    int cause;
    size_t kept;  // elements appended before the failure
  } cases[] = {
      {"marker 1 without an element class", Hex("01 00 01 00 01 00 01 05 00 00 00"),
       CArchiveException::genericException, 0},
      {"null element", Hex("01 00 01 00 01 00 00 00 00"), CArchiveException::genericException, 0},
      {"second reference to a loaded element",
       Concat({Hex("01 00 01 00 02 00 00"), Hex(kItemClass), Hex("0A 00 00 00 00 02 00")}),
       CArchiveException::genericException, 1},
      {"element of another class", Hex("01 00 01 00 01 00 00 FF FF 00 00 0A 00 43 55 6E 72 65 6C 61 74 65 64"),
       CArchiveException::badClass, 0},
      {"element class of another class", Hex("01 00 01 01 FF FF 00 00 0A 00 43 55 6E 72 65 6C 61 74 65 64"),
       CArchiveException::badClass, 0},
      {"unknown element class", Hex("01 00 01 00 01 00 00 FF FF 00 00 03 00 43 58 59"),
       CArchiveException::badClass, 0},
      {"count beyond the data", Concat({Hex("01 00 01 00 FF FF FE FF FF FF 00"), Hex(kItemClass), Hex("0A 00 00 00")}),
       CArchiveException::endOfFile, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadArchive in(c.bytes);
    ItemList back;
    EXPECT_EQ(ArchiveCause([&] { back.Serialize(in.ar()); }), c.cause);
    EXPECT_EQ(static_cast<size_t>(back.GetCount()), c.kept);
  }
}

TEST_F(OwningListTest, TruncatedAtEveryByteThrowsEndOfFile) {
  ItemList list(TRUE, 10, RUNTIME_CLASS(CListItem));
  list.AddTail(new CListItem(1));
  list.AddTail(new CListItemEx);
  Bytes bytes = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
  // Stops one byte short of the whole stream, which would load. The first round has no bytes at
  // all.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    LoadArchive in(Bytes(bytes.begin(), bytes.begin() + cut));
    ItemList back;
    EXPECT_EQ(ArchiveCause([&] { back.Serialize(in.ar()); }), CArchiveException::endOfFile);
  }
}

TEST_F(OwningListTest, OwningFormIsRefusedByANonOwningListThatHoldsElements) {
  CListItem a(1);
  ItemList shared(FALSE);
  shared.AddTail(&a);
  LoadArchive in(Concat({Hex("01 00 01 00 01 00 00"), Hex(kItemClass), Hex("0A 00 00 00")}));
  // Loading would make the list an owning one, and it would then delete `a`, which lives on the
  // stack. It has to refuse and leave both flag and contents as they were.
  EXPECT_EQ(ArchiveCause([&] { shared.Serialize(in.ar()); }), CArchiveException::genericException);
  EXPECT_FALSE(shared.OwnsElements());
  EXPECT_EQ(Values(shared), (std::vector<DWORD>{1}));

  // An empty non-owning list holds nobody else's elements: it loads and owns them.
  LoadArchive again(Concat({Hex("01 00 01 00 01 00 00"), Hex(kItemClass), Hex("0A 00 00 00")}));
  ItemList empty(FALSE);
  empty.Serialize(again.ar());
  EXPECT_TRUE(empty.OwnsElements());
  EXPECT_EQ(Values(empty), (std::vector<DWORD>{0x0A}));
}

namespace owning_list_test {
// Refuses the value 0xBAD after reading it, as a class checking its data would.
class CFussyItem : public CListItem {
  DECLARE_SERIAL(CFussyItem)
 public:
  void Serialize(CArchive& ar) override {
    // The base reads the value first, so the failure comes after the object's bytes have been
    // taken from the stream and the next read starts right behind them.
    CListItem::Serialize(ar);
    if (ar.IsLoading() && value == 0xBAD) AfxThrowArchiveException(CArchiveException::genericException);
  }
};
IMPLEMENT_SERIAL(CFussyItem, CListItem, 0)
}  // namespace owning_list_test

TEST_F(OwningListTest, AnElementThatFailsItsLoadIsNoLongerReachableByReference) {
  // One element of class CFussyItem (class 1, object 2) holding 0xBAD; then,
  // read by whoever caught the failure, a reference to object 2.
  LoadArchive in(Hex("01 00 01 00 01 00 00 FF FF 00 00 0A 00 43 46 75 73 73 79 49 74 65 6D AD 0B 00 00 02 00"));
  ItemList list;
  EXPECT_EQ(ArchiveCause([&] { list.Serialize(in.ar()); }), CArchiveException::genericException);
  EXPECT_TRUE(list.IsEmpty());
  // Starts as something other than null, so that the null found below must have come from
  // ReadObject. The -1 means that no archive exception was thrown.
  CObject* later = reinterpret_cast<CObject*>(1);
  EXPECT_EQ(ArchiveCause([&] { later = in.ar().ReadObject(RUNTIME_CLASS(CListItem)); }), -1);
  EXPECT_EQ(later, nullptr);
}
