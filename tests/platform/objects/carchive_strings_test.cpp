// Strings and element counts of CArchive: golden bytes and bad input.
#include <gtest/gtest.h>

#include "tests/support/archive_bytes.h"

namespace {

// Strings are stored and loaded through an in-memory archive and compared with exact bytes, then
// damaged or oversized input is tried. A string is a length followed by its characters; the marker
// FF FE FF in front means UTF-16, and its absence means narrow characters. Lengths and element
// counts use the smallest field that fits, with an all-ones field as the escape to the next wider
// one. Bad input must end in an archive exception, with the cause telling missing data from a
// malformed form.
Bytes StoreString(const CString& s) {
  return StoreBytes([&](CArchive& ar) { ar << s; });
}

CString LoadString(const Bytes& bytes) {
  LoadArchive in(bytes);
  CString s;
  in.ar() >> s;
  // Bytes left over would mean the length was misread, even if the text looked right.
  EXPECT_TRUE(in.AtEnd());
  return s;
}

Bytes Utf16(const std::u16string& s) {
  Bytes out;
  for (char16_t c : s) {
    // Low byte first; the cast drops the high byte, which the next line adds.
    out.push_back(static_cast<BYTE>(c));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  return out;
}

}  // namespace

TEST(ArchiveStrings, LengthFormsRoundTripWithTheirPrefixes) {
  struct Case {
    size_t length;
    // 255 cannot use the one-byte form because FF is the escape, so it becomes FF FF 00. In the
    // 16-bit form 0xFFFE is the UTF-16 marker and 0xFFFF the next escape, so 0xFFFE already needs
    // 32 bits; 70000 is 0x11170, stored as 70 11 01 00.
    const char* prefix;
  } cases[] = {
      {0, "FF FE FF 00"},
      {1, "FF FE FF 01"},
      {254, "FF FE FF FE"},
      {255, "FF FE FF FF FF 00"},
      {300, "FF FE FF FF 2C 01"},
      {0xFFFD, "FF FE FF FF FD FF"},
      {0xFFFE, "FF FE FF FF FF FF FE FF 00 00"},
      {70000, "FF FE FF FF FF FF 70 11 01 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::u16string text(c.length, u'x');
    // Units that need both bytes expose a lost high byte. The values stay between 0x100 and
    // 0xD0FF, below the surrogates.
    for (size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char16_t>(0x100 + i % 0xD000);
    Bytes bytes = StoreString(CString(text));
    Bytes expected = Concat({Hex(c.prefix), Utf16(text)});
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected) << ToHex(Bytes(bytes.begin(), bytes.begin() + 12));
    EXPECT_TRUE(LoadString(bytes) == CString(text));
  }
}

TEST(ArchiveStrings, ShortGoldenStrings) {
  EXPECT_EQ(ToHex(StoreString(u"")), "FF FE FF 00");
  EXPECT_EQ(ToHex(StoreString(u"2010")), "FF FE FF 04 32 00 30 00 31 00 30 00");
  // Surrogate pairs count as two code units.
  EXPECT_EQ(ToHex(StoreString(u"\U0001F600")), "FF FE FF 02 3D D8 00 DE");
}

TEST(ArchiveStrings, NarrowStringsAreWidenedFromTheDeviceCodePage) {
  EXPECT_EQ(LoadString(Hex("04 32 30 31 30")), u"2010");
  EXPECT_EQ(LoadString(Hex("00")), u"");
  // 0x80 is the euro sign in Windows-1252; 16-bit length form without a marker.
  EXPECT_EQ(LoadString(Hex("FF 02 00 80 41")), u"\u20ACA");
}

TEST(ArchiveStrings, TruncatedStringsThrowEndOfFileAtEveryCut) {
  Bytes full = StoreString(u"abc");
  // 300 characters add cuts inside the 16-bit length, which "abc" does not have.
  Bytes longer = StoreString(CString(std::u16string(300, u'y')));
  for (const Bytes* bytes : {&full, &longer}) {
    for (size_t cut = 0; cut < bytes->size(); ++cut) {
      SCOPED_TRACE(cut);
      LoadArchive in(Bytes(bytes->begin(), bytes->begin() + cut));
      CString s;
      EXPECT_EQ(ArchiveCause([&] { in.ar() >> s; }), CArchiveException::endOfFile);
    }
  }
}

TEST(ArchiveStrings, HugeLengthsFailWithoutAllocatingThem) {
  // 0xFFFFFFFE characters claimed, a handful present: must not try 8 GB.
  for (const char* hex : {"FF FE FF FF FF FF FE FF FF FF 41 00", "FF FF FF FE FF FF FF 41"}) {
    SCOPED_TRACE(hex);
    LoadArchive in(Hex(hex));
    // A failed load must leave the target's old text in place.
    CString s(u"kept");
    EXPECT_EQ(ArchiveCause([&] { in.ar() >> s; }), CArchiveException::endOfFile);
    EXPECT_EQ(s, u"kept");
  }
}

TEST(ArchiveStrings, SixtyFourBitLengthEscapeIsMalformed) {
  // The 64-bit length is complete and says 1, and the character is present, so the failure is
  // about the form and not about missing data.
  LoadArchive in(Hex("FF FE FF FF FF FF FF FF FF FF 01 00 00 00 00 00 00 00 41 00"));
  CString s;
  EXPECT_EQ(ArchiveCause([&] { in.ar() >> s; }), CArchiveException::genericException);
}

TEST(ArchiveCounts, EscapesAroundSixteenBits) {
  struct Case {
    // 0xFFFE still fits in 16 bits here, as counts have no marker to clash with; 0xFFFF is the
    // escape and so takes the long form.
    DWORD_PTR count;
    const char* hex;
  } cases[] = {
      {0, "00 00"},
      {5, "05 00"},
      {0xFFFE, "FE FF"},
      {0xFFFF, "FF FF FF FF 00 00"},
      {70000, "FF FF 70 11 01 00"},
      {0xFFFFFFFE, "FF FF FE FF FF FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteCount(c.count); });
    EXPECT_EQ(ToHex(bytes), ToHex(Hex(c.hex)));
    LoadArchive in(bytes);
    EXPECT_EQ(in.ar().ReadCount(), c.count);
  }
}

TEST(ArchiveCounts, BadCounts) {
  {
    LoadArchive in(Hex("FF FF FF FF FF FF 01 00 00 00 00 00 00 00"));
    EXPECT_EQ(ArchiveCause([&] { in.ar().ReadCount(); }), CArchiveException::genericException);
  }
  for (const char* hex : {"", "05", "FF FF", "FF FF 70 11 01"}) {
    SCOPED_TRACE(hex);
    LoadArchive in(Hex(hex));
    EXPECT_EQ(ArchiveCause([&] { in.ar().ReadCount(); }), CArchiveException::endOfFile);
  }
}

TEST(ArchiveBlocks, ReadBlockChecksTheRemainingDataFirst) {
  LoadArchive in(Hex("01 02 03"));
  // The product is 17179869180, kept whole by the 64-bit type. The size must be compared with the
  // three bytes present before memory is set aside.
  EXPECT_EQ(ArchiveCause([&] { in.ar().ReadBlock(0xFFFFFFFFull * 4); }), CArchiveException::endOfFile);
  LoadArchive ok(Hex("01 02 03"));
  EXPECT_EQ(ok.ar().ReadBlock(3), Hex("01 02 03"));
  EXPECT_TRUE(ok.AtEnd());
}
