// The version header: stored forms, loading old and new headers, version tests.
#include "serialization/serialize_header.h"

#include <gtest/gtest.h>

#include "tests/support/archive_bytes.h"

namespace {

// Serialize changes its header when loading and is called on a copy here, so the cases can be
// passed as const.
Bytes StoreHeader(const VT_CSerializeHeader& header, bool longForm = false) {
  VT_CSerializeHeader copy = header;
  return StoreBytes([&](CArchive& ar) {
    if (longForm) copy.SerializeLong(ar);
    else copy.Serialize(ar);
  });
}

}  // namespace

TEST(SerializeHeader, StoredForms) {
  // Numbers are stored with the low byte first: 4C 18 is 0x184C or 6220, which is used when the
  // given version is 0 in its low 16 bits. 5600 is the limit: 5599 is written as the single word
  // DF 15, while 5600 is followed by the class version.
  struct Case {
    const char* name;
    VT_CSerializeHeader header;
    const char* hex;
  } cases[] = {
      {"no context", VT_CSerializeHeader(1, 0), "4C 18 01 00"},
      {"low 16 bits zero", VT_CSerializeHeader(2, 0x10000), "4C 18 02 00"},
      {"before 5600: class version only", VT_CSerializeHeader(1, 5599), "DF 15"},
      {"5600 has both", VT_CSerializeHeader(3, 5600), "E0 15 03 00"},
      {"below the minimum: nothing", VT_CSerializeHeader(1, 6300, 6220), ""},
      {"at the minimum", VT_CSerializeHeader(1, 6220, 6220), "4C 18 01 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToHex(StoreHeader(c.header)), ToHex(Hex(c.hex)));
  }
  // The long form widens the first number to four bytes and leaves the class version at two. Below
  // 5600 there is again only the one number.
  EXPECT_EQ(ToHex(StoreHeader(VT_CSerializeHeader(1, 0), true)), "4C 18 00 00 01 00");
  EXPECT_EQ(ToHex(StoreHeader(VT_CSerializeHeader(1, 5599), true)), "DF 15 00 00");
}

TEST(SerializeHeader, ProgramVersionComesFromTheArchiveContext) {
  CArchiveContext context(6000);
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  // An archive without a document has no context to ask, and the result is 0.
  EXPECT_EQ(VT_CSerializeHeader::ProgramVersionOf(ar), 0);
  ar.m_pDocument = &context;
  EXPECT_EQ(VT_CSerializeHeader::ProgramVersionOf(ar), 6000);

  auto write = [](CArchive& a) {
    VT_CSerializeHeader header(1, VT_CSerializeHeader::ProgramVersionOf(a));
    header.Serialize(a);
  };
  CArchiveContext zero(0), custom(7000);
  // A context that holds 0 gives the same bytes as no context, 6220, while 7000 is stored as it
  // is, 0x1B58.
  EXPECT_EQ(ToHex(StoreBytes(write, &zero)), "4C 18 01 00");
  EXPECT_EQ(ToHex(StoreBytes(write, &custom)), "58 1B 01 00");
}

// The first number decides how much is read. From 5600 on it is the program version and a class
// version follows. Below that it is itself the class version and the program version becomes 0, so
// DF 15 loads as class version 5599. In the long form 4C 18 01 00 is 0x1184C, of which 0x184C is
// kept.
TEST(SerializeHeader, LoadingOldAndNewHeaders) {
  struct Case {
    const char* hex;
    bool longForm;
    WORD program;
    WORD cls;
  } cases[] = {
      {"4C 18 02 00", false, 6220, 2},
      {"DF 15", false, 0, 5599},
      {"01 00", false, 0, 1},
      {"FF FF 07 00", false, 0xFFFF, 7},  // newer than this program: accepted
      {"4C 18 00 00 01 00", true, 6220, 1},
      {"4C 18 01 00 03 00", true, 6220, 3},  // only the low 16 bits count
      {"DF 15 00 00", true, 0, 5599},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    LoadArchive in(Hex(c.hex));
    // The 9 appears in none of the cases, so a class version that was not loaded would show.
    VT_CSerializeHeader header(9, 0);
    if (c.longForm) header.SerializeLong(in.ar());
    else header.Serialize(in.ar());
    EXPECT_EQ(header.m_wProgramVersion, c.program);
    EXPECT_EQ(header.m_wClassVersion, c.cls);
    EXPECT_TRUE(in.AtEnd());
  }
}

TEST(SerializeHeader, MinimumCheckUsesTheConstructedValuesOnLoading) {
  LoadArchive in(Hex("4C 18 01 00"));
  VT_CSerializeHeader header(5, 6300, 6220);
  header.Serialize(in.ar());
  EXPECT_EQ(header.m_wClassVersion, 5);  // nothing was read
  // The next word in the archive is still the header's first, 4C 18, which proves that the stream
  // was not moved.
  WORD next = 0;
  in.ar() >> next;
  EXPECT_EQ(next, 0x184C);
}

TEST(SerializeHeader, TruncatedHeaderThrowsEndOfFile) {
  // The cuts fall before the first word, inside it, between the words and inside the second. 4C 18
  // alone is too short because 6220 calls for a class version, whereas DF 15 would be complete.
  for (const char* hex : {"", "4C", "4C 18", "4C 18 01"}) {
    SCOPED_TRACE(hex);
    LoadArchive in(Hex(hex));
    VT_CSerializeHeader header(1, 0);
    EXPECT_EQ(ArchiveCause([&] { header.Serialize(in.ar()); }), CArchiveException::endOfFile);
  }
}

TEST(SerializeHeader, FileFormWritesAndReadsTheWordForm) {
  CMemFile file;
  VT_CSerializeHeader out(1, 0);
  out.SerializeFile(file, TRUE);
  VT_CSerializeHeader old(1, 5599);
  old.SerializeFile(file, TRUE);
  EXPECT_EQ(ToHex(Bytes(file.GetBuffer(), file.GetBuffer() + file.GetLength())), "4C 18 01 00 DF 15");
  // Both headers lie one behind the other. The first load must take exactly four bytes for the
  // second to begin at DF 15.
  file.SeekToBegin();
  VT_CSerializeHeader in(0, 0), inOld(0, 0);
  in.SerializeFile(file, FALSE);
  inOld.SerializeFile(file, FALSE);
  EXPECT_EQ(in.m_wProgramVersion, 6220);
  EXPECT_EQ(in.m_wClassVersion, 1);
  EXPECT_EQ(inOld.m_wProgramVersion, 0);
  EXPECT_EQ(inOld.m_wClassVersion, 5599);
  // The file ends inside a header.
  bool endOfFile = false;
  try {
    in.SerializeFile(file, FALSE);
  } catch (CFileException* e) {
    // The cause is read before Delete, which frees the exception. As it is caught by pointer,
    // freeing it is up to the handler.
    endOfFile = e->m_cause == CFileException::endOfFile;
    e->Delete();
  }
  EXPECT_TRUE(endOfFile);
}

// The program version is compared first and the class version counts only when the two are equal.
// With 6220 and 2 loaded, 6219 is passed whatever the class version, and 6221 is not reached even
// with class version 0.
TEST(SerializeHeader, IsAtLeast) {
  LoadArchive in(Hex("4C 18 02 00"));
  VT_CSerializeHeader h(0, 0);
  h.Serialize(in.ar());
  EXPECT_TRUE(h.IsAtLeast(6220, 2));
  EXPECT_FALSE(h.IsAtLeast(6220, 3));
  EXPECT_TRUE(h.IsAtLeast(6219, 0xFFFF));
  EXPECT_TRUE(h.IsAtLeast(0, 99));
  EXPECT_FALSE(h.IsAtLeast(6221, 0));
  for (WORD cls : {0, 1, 2, 3}) {
    SCOPED_TRACE(cls);
    // The version given in parts, 6, 22 and 0, must answer like 6220 on both sides of the loaded
    // class version: true for 0 to 2, false for 3.
    EXPECT_EQ(h.IsAtLeast(6, 22, 0, cls), h.IsAtLeast(6220, cls));
  }
  EXPECT_TRUE(h.IsAtLeast(5, 60, 0, 9));

  // A header from before 5600 (program version 0) is older than any positive version.
  LoadArchive old(Hex("01 00"));
  VT_CSerializeHeader o(0, 0);
  o.Serialize(old.ar());
  EXPECT_FALSE(o.IsAtLeast(1, 0));
  EXPECT_FALSE(o.IsAtLeast(5600, 0));
  // The program versions are equal at 0 here, so the class version decides, and 1 is enough for 1.
  EXPECT_TRUE(o.IsAtLeast(0, 1));
}
