// Lists, arrays and string-keyed maps, and their archive forms.
#include <gtest/gtest.h>

#include <set>

#include "platform/objects/afxcoll.h"
#include "tests/support/archive_bytes.h"

namespace collections_test {

// Smallest serializable object: one byte of state, so its archive form is easy to read in the
// expected bytes below.
class CTag : public CObject {
  DECLARE_SERIAL(CTag)
 public:
  CTag() = default;
  explicit CTag(BYTE v) : value(v) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << value;
    else ar >> value;
  }
  BYTE value = 0;
};
// The last argument is the schema number, which is stored with the class name.
IMPLEMENT_SERIAL(CTag, CObject, 0)

}  // namespace collections_test
using namespace collections_test;

namespace {

std::vector<void*> Items(const CPtrList& list) {
  std::vector<void*> out;
  // GetNext returns the item at p and moves p on, to null after the last one, so the loop needs no
  // step of its own.
  for (POSITION p = list.GetHeadPosition(); p != nullptr;) out.push_back(list.GetNext(p));
  return out;
}

}  // namespace

TEST(PtrList, InsertRemoveFindAndWalkBothWays) {
  int v[6];
  CPtrList list(2);  // small blocks so nodes come from several blocks
  EXPECT_TRUE(list.IsEmpty());
  list.AddTail(&v[1]);
  list.AddTail(&v[2]);
  list.AddHead(&v[0]);
  POSITION p2 = list.Find(&v[2]);
  // Puts v[4] straight after v[2]; v[3] then goes in before v[4], which completes the order 0 to
  // 4.
  list.InsertAfter(p2, &v[4]);
  list.InsertBefore(list.Find(&v[4]), &v[3]);
  EXPECT_EQ(Items(list), (std::vector<void*>{&v[0], &v[1], &v[2], &v[3], &v[4]}));
  EXPECT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.GetHead(), &v[0]);
  EXPECT_EQ(list.GetTail(), &v[4]);
  EXPECT_EQ(list.GetAt(list.FindIndex(3)), &v[3]);
  // With five items the last index is 4, so 5 gives a null position.
  EXPECT_EQ(list.FindIndex(5), nullptr);

  std::vector<void*> backwards;
  for (POSITION p = list.GetTailPosition(); p != nullptr;) backwards.push_back(list.GetPrev(p));
  EXPECT_EQ(backwards, (std::vector<void*>{&v[4], &v[3], &v[2], &v[1], &v[0]}));

  list.RemoveAt(list.Find(&v[2]));
  EXPECT_EQ(list.RemoveHead(), &v[0]);
  EXPECT_EQ(list.RemoveTail(), &v[4]);
  EXPECT_EQ(Items(list), (std::vector<void*>{&v[1], &v[3]}));
  // Freed nodes are reused.
  list.AddTail(&v[5]);
  list.SetAt(list.GetHeadPosition(), &v[0]);
  EXPECT_EQ(Items(list), (std::vector<void*>{&v[0], &v[3], &v[5]}));
  // The search begins after the given position, so the match at the head itself is not found.
  EXPECT_EQ(list.Find(&v[0], list.GetHeadPosition()), nullptr);

  CPtrList other;
  other.AddTail(&v[1]);
  other.AddTail(&v[2]);
  // Prepending a whole list keeps its order: v[1], v[2] and not the reverse.
  list.AddHead(&other);
  list.AddTail(&other);
  EXPECT_EQ(Items(list), (std::vector<void*>{&v[1], &v[2], &v[0], &v[3], &v[5], &v[1], &v[2]}));
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  // The list must remain usable after RemoveAll.
  list.AddTail(&v[0]);
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(ObList, ArchiveFormIsCountThenReferences) {
  CTag a(0xAA);
  CObList list;
  list.AddTail(&a);
  // The same object twice and then a null, to show that a repeat is stored as a reference.
  list.AddTail(&a);
  list.AddTail(static_cast<CObject*>(nullptr));
  Bytes bytes = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
  // Count 3; then FF FF for a new class, schema 0, name length 4, "CTag" and the value AA. The
  // class took index 1 and the object index 2, so the second entry is just 02 00, and 00 00 is the
  // null.
  EXPECT_EQ(ToHex(bytes), ToHex(Hex("03 00 FF FF 00 00 04 00 43 54 61 67 AA 02 00 00 00")));
  LoadArchive in(bytes);
  CObList back;
  back.Serialize(in.ar());
  ASSERT_EQ(back.GetCount(), 3);
  CObject* first = back.GetHead();
  EXPECT_EQ(static_cast<CTag*>(first)->value, 0xAA);
  // Loading restores the sharing: both entries point at one object.
  EXPECT_EQ(back.GetAt(back.FindIndex(1)), first);
  EXPECT_EQ(back.GetTail(), nullptr);
  // The list does not own its objects, and the first two entries are the same one, so it is
  // deleted exactly once.
  delete first;
}

TEST(Arrays, OperationsAndArchiveForms) {
  CDWordArray dwords;
  dwords.Add(1);
  dwords.Add(0x12345678);
  // Inserts 7 twice at the front: 7, 7, 1, 0x12345678. Removing index 1 leaves 7, 1, 0x12345678,
  // and setting index 4 grows the array to five with a zero at index 3.
  dwords.InsertAt(0, 7, 2);
  dwords.RemoveAt(1);
  dwords.SetAtGrow(4, 9);
  EXPECT_EQ(dwords.GetSize(), 5);
  EXPECT_EQ(dwords[0], 7u);
  EXPECT_EQ(dwords[1], 1u);
  EXPECT_EQ(dwords[3], 0u);
  EXPECT_EQ(dwords.GetUpperBound(), 4);
  Bytes bytes = StoreBytes([&](CArchive& ar) { dwords.Serialize(ar); });
  // A two-byte count followed by each value in four bytes, low byte first.
  EXPECT_EQ(ToHex(bytes), ToHex(Hex("05 00 07 00 00 00 01 00 00 00 78 56 34 12 00 00 00 00 09 00 00 00")));
  CDWordArray back;
  back.Add(99);  // loading replaces the contents
  LoadArchive in(bytes);
  back.Serialize(in.ar());
  ASSERT_EQ(back.GetSize(), 5);
  EXPECT_EQ(back[2], 0x12345678u);

  CStringArray strings;
  strings.Add(u"a");
  strings.Add(u"");
  bytes = StoreBytes([&](CArchive& ar) { strings.Serialize(ar); });
  // Each string has the wide mark FF FE FF, a length in characters and then two bytes per
  // character. The empty string still writes its mark and a zero length.
  EXPECT_EQ(ToHex(bytes), ToHex(Hex("02 00 FF FE FF 01 61 00 FF FE FF 00")));
  CStringArray sback;
  LoadArchive sin(bytes);
  sback.Serialize(sin.ar());
  ASSERT_EQ(sback.GetSize(), 2);
  EXPECT_EQ(sback[0], u"a");

  CObArray obs;
  CTag t(1);
  obs.Add(&t);
  CObArray copy;
  copy.Copy(obs);
  // Copy replaces and Append adds, so the array holds the same pointer twice. The objects are not
  // duplicated; t stays on the stack and is never deleted.
  copy.Append(obs);
  EXPECT_EQ(copy.GetSize(), 2);
  EXPECT_EQ(copy[1], &t);
}

TEST(Collections, HugeCountsFailAtTheEndOfTheDataWithoutAllocatingThem) {
  // Counts of 0xFFFFFFFE elements over a few bytes of data.
  const Bytes huge = Hex("FF FF FE FF FF FF 00 00 00 00");
  {
    // FF FF says that a four-byte count follows. After it, the four zero bytes make a single
    // DWORD, so the second element already runs out of data. An array sized from the count up
    // front would ask for about 16 GB here.
    CDWordArray a;
    LoadArchive in(huge);
    EXPECT_EQ(ArchiveCause([&] { a.Serialize(in.ar()); }), CArchiveException::endOfFile);
  }
  {
    CStringArray a;
    LoadArchive in(huge);
    EXPECT_EQ(ArchiveCause([&] { a.Serialize(in.ar()); }), CArchiveException::endOfFile);
  }
  {
    // Two zero bytes read as a null reference, so two elements load before the data ends.
    CObArray a;
    LoadArchive in(huge);
    EXPECT_EQ(ArchiveCause([&] { a.Serialize(in.ar()); }), CArchiveException::endOfFile);
  }
  {
    CObList a;
    LoadArchive in(huge);
    EXPECT_EQ(ArchiveCause([&] { a.Serialize(in.ar()); }), CArchiveException::endOfFile);
  }
  {
    CMapStringToString m;
    LoadArchive in(huge);
    EXPECT_EQ(ArchiveCause([&] { m.Serialize(in.ar()); }), CArchiveException::endOfFile);
  }
}

TEST(StringMaps, LookupIsExactAndIterationVisitsEveryEntryOnce) {
  CMapStringToPtr map;
  int v[3];
  map.SetAt(u"Alpha", &v[0]);
  // Indexing with a new key adds the entry, and the assignment fills it.
  map[u"beta"] = &v[1];
  map.SetAt(u"alpha", &v[2]);
  // An existing key has its value replaced, so the count stays at 3.
  map.SetAt(u"Alpha", &v[1]);
  EXPECT_EQ(map.GetCount(), 3);
  void* found = nullptr;
  EXPECT_TRUE(map.Lookup(u"Alpha", found));
  EXPECT_EQ(found, &v[1]);
  EXPECT_TRUE(map.Lookup(u"alpha", found));
  EXPECT_EQ(found, &v[2]);
  EXPECT_FALSE(map.Lookup(u"ALPHA", found));
  EXPECT_TRUE(map.RemoveKey(u"beta"));
  EXPECT_FALSE(map.RemoveKey(u"beta"));

  CMapStringToString many;
  // Only 7 buckets for 100 keys, so many share a bucket and the walk has to follow the chains
  // inside each.
  many.InitHashTable(7);
  std::set<std::u16string> keys;
  for (int i = 0; i < 100; ++i) {
    CString k;
    k.Format(u"key%d", i);
    many.SetAt(k, k + u"!");
    keys.insert(k.str());
  }
  std::set<std::u16string> seen;
  CString key, value;
  for (POSITION p = many.GetStartPosition(); p != nullptr;) {
    // Moves p on, to null after the last entry. The order is unspecified, which is why the keys
    // are compared as sets.
    many.GetNextAssoc(p, key, value);
    EXPECT_EQ(value, key + u"!");
    // The insert reports false for a key already seen, so this catches an entry visited twice.
    EXPECT_TRUE(seen.insert(key.str()).second);
  }
  EXPECT_EQ(seen, keys);
  many.RemoveAll();
  EXPECT_EQ(many.GetStartPosition(), nullptr);
}

TEST(StringMaps, ArchiveFormsRoundTrip) {
  CMapStringToString strings;
  strings.SetAt(u"k", u"v");
  Bytes bytes = StoreBytes([&](CArchive& ar) { strings.Serialize(ar); });
  // A two-byte count, then key and value as two strings in the same form as the string array uses.
  EXPECT_EQ(ToHex(bytes), ToHex(Hex("01 00 FF FE FF 01 6B 00 FF FE FF 01 76 00")));

  CTag tag(3);
  CMapStringToOb obs;
  obs.SetAt(u"one", &tag);
  obs.SetAt(u"two", &tag);
  bytes = StoreBytes([&](CArchive& ar) { obs.Serialize(ar); });
  CMapStringToOb back;
  LoadArchive in(bytes);
  back.Serialize(in.ar());
  CObject *one = nullptr, *two = nullptr;
  ASSERT_TRUE(back.Lookup(u"one", one));
  ASSERT_TRUE(back.Lookup(u"two", two));
  EXPECT_EQ(one, two);  // one shared object, stored once
  EXPECT_EQ(static_cast<CTag*>(one)->value, 3);
  // Both keys lead to this object and the map does not own it, so one delete is enough.
  delete one;
}
