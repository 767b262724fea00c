// Class and object references of CArchive: golden bytes, numbering and bad input.
#include <gtest/gtest.h>

#include "platform/objects/cobarray.h"
#include "tests/support/archive_bytes.h"

namespace archive_test {

// A four-byte body, under the class name of the worked example of the format.
class CProcessItem : public CObject {
  // The archive finds the class by the name registered through this macro and its IMPLEMENT_SERIAL
  // partner, which also supply the typed >> used below.
  DECLARE_SERIAL(CProcessItem)
 public:
  CProcessItem() { ++live; }
  explicit CProcessItem(DWORD v) : value(v) { ++live; }
  ~CProcessItem() override { --live; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << value;
    else ar >> value;
  }
  DWORD value = 0;
  // Constructors add and the destructor subtracts, so a test can compare the count before and
  // after a load to catch a leaked or twice deleted object.
  static int live;
};
int CProcessItem::live = 0;

// Serialize is inherited, so the body is the same four bytes and only the class name in the data
// tells it from its base.
class CDerivedItem : public CProcessItem {
  DECLARE_SERIAL(CDerivedItem)
};

// Has no Serialize of its own and writes no body, so its bytes are class description and
// references alone.
class COtherThing : public CObject {
  DECLARE_SERIAL(COtherThing)
};

// Holds a child it owns; used to show nested numbering and clean-up.
class CHolder : public CObject {
  DECLARE_SERIAL(CHolder)
 public:
  // Deleting a loaded holder frees its child too; a test must not also delete the child.
  ~CHolder() override { delete child; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << child << tail;
    } else {
      ar >> child >> tail;
    }
  }
  CProcessItem* child = nullptr;
  DWORD tail = 0;
};

class CVersioned : public CObject {
  DECLARE_SERIAL(CVersioned)
 public:
  void Serialize(CArchive& ar) override {
    // The schema has to be picked up here, during the load of the object; once the load is over
    // the archive reports -1.
    if (ar.IsLoading()) seenSchema = ar.GetObjectSchema();
  }
  UINT seenSchema = 0;
};

// The last argument is the schema number, stored in the two bytes after the FF FF of a new class.
// VERSIONABLE_SCHEMA lets a class load data written under another number.
IMPLEMENT_SERIAL(CProcessItem, CObject, 0)
IMPLEMENT_SERIAL(CDerivedItem, CProcessItem, 0)
IMPLEMENT_SERIAL(COtherThing, CObject, 3)
IMPLEMENT_SERIAL(CHolder, CObject, 0)
IMPLEMENT_SERIAL(CVersioned, CObject, 2 | VERSIONABLE_SCHEMA)

}  // namespace archive_test
using namespace archive_test;

namespace {

// FF FF starts a new class, then come schema 0, name length 12, the name and the first body. The
// class takes index 1 and the first object 2. 01 80 is class index 1 with the high bit set, so a
// second object (index 3) follows with its body. 00 00 is null, and 02 00 refers back to the first
// object.
const char* const kWorkedExample =
    "FF FF 00 00 0C 00 43 50 72 6F 63 65 73 73 49 74 65 6D 01 02 03 04 "
    "01 80 05 06 07 08 00 00 02 00";

// Reads the four references of the worked example.
void ReadExample(CArchive& ar, CProcessItem*& a, CProcessItem*& b, CProcessItem*& n, CProcessItem*& again) {
  // The reads run left to right. If one throws, the pointers already filled stay with the caller,
  // who must delete those objects.
  ar >> a >> b >> n >> again;
}

}  // namespace

TEST(ArchiveObjects, WorkedExampleByteForByte) {
  CProcessItem a(0x04030201), b(0x08070605);
  Bytes bytes = StoreBytes([&](CArchive& ar) {
    ar << &a << &b << static_cast<CObject*>(nullptr) << &a;
  });
  EXPECT_EQ(bytes.size(), 32u);
  EXPECT_EQ(ToHex(bytes), ToHex(Hex(kWorkedExample)));

  LoadArchive in(bytes);
  // pn starts non-null so that the null reference is seen to overwrite it.
  CProcessItem *pa = nullptr, *pb = nullptr, *pn = &a, *again = nullptr;
  ReadExample(in.ar(), pa, pb, pn, again);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(pa->value, 0x04030201u);
  EXPECT_EQ(pb->value, 0x08070605u);
  EXPECT_EQ(pn, nullptr);
  EXPECT_EQ(again, pa);
  EXPECT_TRUE(in.AtEnd());
  // again is the same pointer as pa, so two deletes free everything that was loaded.
  delete pa;
  delete pb;
}

TEST(ArchiveObjects, ArrayOfReferencesWritesTheCountFirst) {
  CProcessItem a(0x04030201), b(0x08070605);
  CObArray array;
  array.Add(&a);
  array.Add(&b);
  array.Add(nullptr);
  Bytes bytes = StoreBytes([&](CArchive& ar) { array.Serialize(ar); });
  Bytes example = Hex(kWorkedExample);
  example.resize(example.size() - 2);  // the example's last reference is not in the array
  EXPECT_EQ(ToHex(bytes), ToHex(Concat({Hex("03 00"), example})));
}

TEST(ArchiveObjects, NestedObjectsAreNumberedAfterTheirParent) {
  CHolder holder;
  holder.child = new CProcessItem(7);
  holder.tail = 9;
  // The holder takes its index before its Serialize runs, which is why the child's class and the
  // child come after it.
  Bytes bytes = StoreBytes([&](CArchive& ar) { ar << &holder << holder.child; });
  // CHolder class = 1, holder = 2, CProcessItem class = 3, child = 4, then a reference to 4.
  EXPECT_EQ(ToHex(bytes), ToHex(Hex("FF FF 00 00 07 00 43 48 6F 6C 64 65 72 "
                                    "FF FF 00 00 0C 00 43 50 72 6F 63 65 73 73 49 74 65 6D 07 00 00 00 "
                                    "09 00 00 00 04 00")));
  LoadArchive in(bytes);
  CHolder* loaded = nullptr;
  CProcessItem* child = nullptr;
  in.ar() >> loaded >> child;
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(child, loaded->child);
  EXPECT_EQ(loaded->tail, 9u);
  delete loaded;
}

TEST(ArchiveObjects, ClassReferencesOnTheirOwn) {
  Bytes bytes = StoreBytes([](CArchive& ar) {
    ar.WriteClass(RUNTIME_CLASS(COtherThing));
    // When storing, SerializeClass writes the class like WriteClass does. The class is already in
    // the table at index 1, so this second call yields just 01 80.
    ar.SerializeClass(RUNTIME_CLASS(COtherThing));
  });
  EXPECT_EQ(ToHex(bytes), ToHex(Hex("FF FF 03 00 0B 00 43 4F 74 68 65 72 54 68 69 6E 67 01 80")));
  LoadArchive in(bytes);
  UINT schema = 0;
  EXPECT_EQ(in.ar().ReadClass(RUNTIME_CLASS(COtherThing), &schema), RUNTIME_CLASS(COtherThing));
  EXPECT_EQ(schema, 3u);
  in.ar().SerializeClass(RUNTIME_CLASS(COtherThing));
  EXPECT_TRUE(in.AtEnd());
}

TEST(ArchiveObjects, BigFormIndexesAroundTheShortLimit) {
  CProcessItem item(0x11);
  // 0x7FFD mapped slots: the class gets index 0x7FFE (short), the object 0x7FFF (big).
  // 0x7FFE mapped slots: the class gets 0x7FFF (big), the object 0x8000 (big).
  struct Case {
    // A short tag holds an index up to 0x7FFE, since 0x7FFF (FF 7F) announces a 32-bit tag. A
    // class reference sets the top bit of whichever width is used: 0x7FFE becomes 0xFFFE, or FE
    // FF, and 0x7FFF becomes FF 7F followed by 0x80007FFF.
    DWORD mapped;
    const char* classRef;
    const char* objectRef;
  } cases[] = {
      {0x7FFD, "FE FF", "FF 7F FF 7F 00 00"},
      {0x7FFE, "FF 7F FF 7F 00 80", "FF 7F 00 80 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapped);
    Bytes bytes = StoreBytes([&](CArchive& ar) {
      // Each null mapping uses up one index and writes nothing, so the tests reach the limit
      // without storing 32765 objects.
      for (DWORD i = 0; i < c.mapped; ++i) ar.MapObject(nullptr);
      // Describing the class first makes the object that follows use a class reference, which is
      // the tag under test.
      ar.WriteClass(RUNTIME_CLASS(CProcessItem));
      ar << &item << &item;
    });
    Bytes description = Hex("FF FF 00 00 0C 00 43 50 72 6F 63 65 73 73 49 74 65 6D");
    Bytes expected = Concat({description, Hex(c.classRef), Hex("11 00 00 00"), Hex(c.objectRef)});
    EXPECT_EQ(ToHex(bytes), ToHex(expected));

    LoadArchive in(bytes);
    // The reader must map the same number of slots before its first read, or its indexes would not
    // match those in the data.
    for (DWORD i = 0; i < c.mapped; ++i) in.ar().MapObject(nullptr);
    EXPECT_EQ(in.ar().ReadClass(), RUNTIME_CLASS(CProcessItem));
    CProcessItem *first = nullptr, *second = nullptr;
    in.ar() >> first >> second;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 0x11u);
    EXPECT_EQ(second, first);
    delete first;
  }
}

TEST(ArchiveObjects, VersionableSchemaIsAcceptedAndReported) {
  // The data carries schema 1 while the class is registered with 2, and it has no body.
  LoadArchive in(Hex("FF FF 01 00 0A 00 43 56 65 72 73 69 6F 6E 65 64"));
  CVersioned* v = nullptr;
  in.ar() >> v;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->seenSchema, 1u);
  EXPECT_EQ(in.ar().GetObjectSchema(), static_cast<UINT>(-1));
  delete v;
}

TEST(ArchiveObjects, TruncatedAtEveryFieldThrowsEndOfFile) {
  Bytes full = Hex(kWorkedExample);
  // The cuts run from 0 to 31 of the 32 bytes, so at least the last reference is always
  // incomplete. With 30 bytes both objects and the null load, and only the reference back to the
  // first object fails.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    int before = CProcessItem::live;
    {
      LoadArchive in(Bytes(full.begin(), full.begin() + cut));
      CProcessItem *a = nullptr, *b = nullptr, *n = nullptr, *again = nullptr;
      EXPECT_EQ(ArchiveCause([&] { ReadExample(in.ar(), a, b, n, again); }), CArchiveException::endOfFile);
      // An object cut short in its body never reached a or b, so the archive has to delete it;
      // these deletes cover just the finished ones, and a null is harmless.
      delete a;
      delete b;
    }
    // The object whose body was cut short is not leaked.
    EXPECT_EQ(CProcessItem::live, before);
  }
}

TEST(ArchiveObjects, BadReferencesAreRejectedWithTheirCause) {
  struct Case {
    const char* name;
    const char* hex;
    // The cause also shows which check fired. "name too long" gives length 0x40 and no name bytes,
    // so badClass instead of endOfFile proves the length is refused before the name is read. In
    // the last two rows the first object loads whole and the second tag, 1 or 0x8002, points at a
    // slot of the other sort.
    int cause;
  } cases[] = {
      {"unknown class", "FF FF 00 00 04 00 43 43 61 74", CArchiveException::badClass},
      {"class of another kind", "FF FF 03 00 0B 00 43 4F 74 68 65 72 54 68 69 6E 67", CArchiveException::badClass},
      {"class that cannot be created", "FF FF FF FF 08 00 43 50 74 72 4C 69 73 74", CArchiveException::badClass},
      {"name with a zero byte", "FF FF 00 00 0D 00 43 50 72 6F 63 65 73 73 49 74 65 6D 00", CArchiveException::badClass},
      {"name too long", "FF FF 00 00 40 00", CArchiveException::badClass},
      {"schema mismatch", "FF FF 01 00 0C 00 43 50 72 6F 63 65 73 73 49 74 65 6D", CArchiveException::badSchema},
      {"object index past the table", "05 00", CArchiveException::badIndex},
      {"big object index past the table", "FF 7F 00 00 01 00", CArchiveException::badIndex},
      {"class index past the table", "05 80", CArchiveException::badIndex},
      {"class index 0", "00 80", CArchiveException::badIndex},
      {"object tag naming a class slot",
       "FF FF 00 00 0C 00 43 50 72 6F 63 65 73 73 49 74 65 6D 01 00 00 00 01 00", CArchiveException::badIndex},
      {"class tag naming an object slot",
       "FF FF 00 00 0C 00 43 50 72 6F 63 65 73 73 49 74 65 6D 01 00 00 00 02 80", CArchiveException::badIndex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int before = CProcessItem::live;
    LoadArchive in(Hex(c.hex));
    CProcessItem* first = nullptr;
    CProcessItem* second = nullptr;
    EXPECT_EQ(ArchiveCause([&] { in.ar() >> first >> second; }), c.cause);
    // Null in the rows whose first read fails; in the last two it is a finished object that the
    // caller owns.
    delete first;
    EXPECT_EQ(CProcessItem::live, before);
  }
}

TEST(ArchiveObjects, ReferenceToAnObjectOfTheWrongKindIsBadClass) {
  COtherThing other;
  Bytes bytes = StoreBytes([&](CArchive& ar) { ar << &other << &other; });
  LoadArchive in(bytes);
  COtherThing* loaded = nullptr;
  in.ar() >> loaded;
  // The tag is a valid index, but the object in that slot is not a CProcessItem. The refusal
  // leaves the object alone, so loaded is still deleted below.
  EXPECT_EQ(ArchiveCause([&] { in.ar().ReadObject(RUNTIME_CLASS(CProcessItem)); }), CArchiveException::badClass);
  delete loaded;
}

TEST(ArchiveObjects, DerivedObjectsSatisfyABaseRequest) {
  CDerivedItem derived;
  derived.value = 5;
  Bytes bytes = StoreBytes([&](CArchive& ar) { ar << &derived; });
  LoadArchive in(bytes);
  CProcessItem* loaded = nullptr;
  in.ar() >> loaded;
  ASSERT_NE(loaded, nullptr);
  // The data names the object's actual class, so a request for the base still creates the derived
  // type.
  EXPECT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(CDerivedItem)));
  EXPECT_EQ(loaded->value, 5u);
  delete loaded;
}

TEST(ArchiveObjects, ClassOnlyCallsRejectObjectTagsAndUnserializableRequests) {
  // Index 1 without the high bit is an object tag, which ReadClass does not take.
  LoadArchive in(Hex("01 00"));
  EXPECT_EQ(ArchiveCause([&] { in.ar().ReadClass(); }), CArchiveException::badIndex);
  // A null reference is valid data, so the exception below can only come from the requested class,
  // CObject, not being serializable.
  LoadArchive again(Hex("00 00"));
  bool notSupported = false;
  try {
    again.ar().ReadObject(RUNTIME_CLASS(CObject));
  } catch (CNotSupportedException* e) {
    // These exceptions are thrown by pointer, and the catcher has to dispose of them.
    e->Delete();
    notSupported = true;
  }
  EXPECT_TRUE(notSupported);
}

TEST(ArchiveObjects, MapObjectKeepsBothSidesInStep) {
  CProcessItem known(1), item(2);
  Bytes bytes = StoreBytes([&](CArchive& ar) {
    ar.MapObject(&known);
    ar << &known << &item;
  });
  // known = 1 without bytes; then a reference to it; CProcessItem class = 2, item = 3.
  EXPECT_EQ(ToHex(Bytes(bytes.begin(), bytes.begin() + 2)), "01 00");
  LoadArchive in(bytes);
  CProcessItem mine(1);
  // Must come before the first read: index 1 in the data then resolves to mine, as it stood for
  // known when storing.
  in.ar().MapObject(&mine);
  CProcessItem *ref = nullptr, *loaded = nullptr;
  in.ar() >> ref >> loaded;
  EXPECT_EQ(ref, &mine);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->value, 2u);
  delete loaded;
}

namespace {

void CheckCreatable(const CRuntimeClass* record, void* failures) {
  // Schema 0xFFFF marks a class that cannot be created from an archive. The mask drops the
  // VERSIONABLE_SCHEMA flag, which lies above the low 16 bits.
  if ((record->m_wSchema & 0xFFFF) == 0xFFFF) return;
  CObject* made = CRuntimeClass::CreateObject(record->m_lpszClassName);
  // Comparing the records also catches two classes registered under one name, where the lookup
  // would create the wrong one.
  if (made == nullptr || made->GetRuntimeClass() != record) {
    static_cast<std::vector<std::string>*>(failures)->push_back(record->m_lpszClassName);
  }
  delete made;
}

}  // namespace

TEST(RegisteredClasses, EverySerializableClassIsCreatableByName) {
  std::vector<std::string> failures;
  AfxForEachClass(&CheckCreatable, &failures);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(failures.empty()) << failures.front();
  // An empty registry would pass the loop above, so two known names are looked up as well.
  EXPECT_NE(CRuntimeClass::FromName("CObList"), nullptr);
  EXPECT_NE(CRuntimeClass::FromName("CMapStringToString"), nullptr);
}
