// Primitive values, buffering and direction of CArchive.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/archive_bytes.h"

// Values are written to memory files through a storing archive and read back through a loading
// one, with the bytes in between checked against the expected layout. Data carries no type tags,
// so the reader must extract the same types in the same order. The archive keeps its own buffer,
// so the file lags behind while storing and runs ahead while loading until the archive is closed.
// The remaining tests cover the ends of the data, the wrong direction and text lines.
TEST(ArchiveValues, PrimitivesAreLittleEndianWithNoGaps) {
  Bytes bytes = StoreBytes([](CArchive& ar) {
    ar << true << false << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x1234) << static_cast<LONG>(-2)
       << static_cast<DWORD>(0x12345678) << static_cast<BOOL>(TRUE) << 1.0f << 1.0 << static_cast<LONGLONG>(-1)
       << static_cast<ULONGLONG>(0x0102030405060708ull) << u'A' << static_cast<SHORT>(-1) << 'c';
  });
  EXPECT_EQ(ToHex(bytes), ToHex(Hex("01 00 AB 34 12 FE FF FF FF 78 56 34 12 01 00 00 00 "
                                    "00 00 80 3F 00 00 00 00 00 00 F0 3F FF FF FF FF FF FF FF FF "
                                    "08 07 06 05 04 03 02 01 41 00 FF FF 63")));

  LoadArchive in(bytes);
  // The starting values differ from the stored ones, so a read that does nothing is noticed.
  bool t = false, f = true;
  BYTE b = 0;
  WORD w = 0;
  LONG l = 0;
  DWORD d = 0;
  BOOL flag = 0;
  float fl = 0;
  double db = 0;
  LONGLONG ll = 0;
  ULONGLONG ull = 0;
  WCHAR ch = 0;
  SHORT s = 0;
  char c = 0;
  in.ar() >> t >> f >> b >> w >> l >> d >> flag >> fl >> db >> ll >> ull >> ch >> s >> c;
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(d, 0x12345678u);
  EXPECT_EQ(flag, TRUE);
  EXPECT_EQ(fl, 1.0f);
  EXPECT_EQ(db, 1.0);
  EXPECT_EQ(ll, -1);
  EXPECT_EQ(ull, 0x0102030405060708ull);
  EXPECT_EQ(ch, u'A');
  EXPECT_EQ(s, -1);
  EXPECT_EQ(c, 'c');
  EXPECT_TRUE(in.AtEnd());
}

// Only a zero byte is false; the data need not hold exactly 1.
TEST(ArchiveValues, AnyNonZeroByteLoadsAsTrue) {
  LoadArchive in(Hex("02 FF 00"));
  bool a = false, b = false, c = true;
  in.ar() >> a >> b >> c;
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_FALSE(c);
}

TEST(ArchiveValues, EveryPrimitiveThrowsEndOfFileWhenCutShort) {
  // One byte short of each width.
  struct Case {
    const char* hex;
    // Each reader must meet the end inside its own value; the single-byte types can only be cut to
    // nothing.
    std::function<void(CArchive&)> read;
  } cases[] = {
      {"", [](CArchive& ar) { BYTE v; ar >> v; }},
      {"", [](CArchive& ar) { bool v; ar >> v; }},
      {"01", [](CArchive& ar) { WORD v; ar >> v; }},
      {"01 02 03", [](CArchive& ar) { DWORD v; ar >> v; }},
      {"01 02 03", [](CArchive& ar) { float v; ar >> v; }},
      {"01 02 03 04 05 06 07", [](CArchive& ar) { double v; ar >> v; }},
      {"01 02 03 04 05 06 07", [](CArchive& ar) { LONGLONG v; ar >> v; }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    LoadArchive in(Hex(cases[i].hex));
    EXPECT_EQ(ArchiveCause([&] { cases[i].read(in.ar()); }), CArchiveException::endOfFile);
  }
}

TEST(ArchiveValues, RawReadReturnsAShortCountAtTheEnd) {
  LoadArchive in(Hex("01 02 03"));
  BYTE buf[8] = {};
  // Unlike >>, Read does not throw at the end: asking for 8 of 3 bytes returns 3, and the next
  // call 0.
  EXPECT_EQ(in.ar().Read(buf, 8), 3u);
  EXPECT_EQ(in.ar().Read(buf, 8), 0u);
}

TEST(ArchiveValues, WrongDirectionIsRefused) {
  CMemFile file;
  CArchive store(&file, CArchive::store);
  BYTE b = 0;
  EXPECT_EQ(ArchiveCause([&] { store >> b; }), CArchiveException::writeOnly);
  LoadArchive in(Hex("01"));
  // The archive was opened for loading, so it must refuse before any byte is written.
  EXPECT_EQ(ArchiveCause([&] { in.ar() << b; }), CArchiveException::readOnly);
  EXPECT_TRUE(store.IsStoring());
  EXPECT_FALSE(store.IsLoading());
  EXPECT_TRUE(in.ar().IsLoading());
}

TEST(ArchiveValues, BufferingNeverChangesTheBytes) {
  // Values straddling buffer ends, and blocks larger than the buffer, with a small buffer.
  Bytes block(1000);
  // The product is cut to its low byte, giving a pattern that shows shifted or repeated pieces.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7);
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store, 128);
    // A record takes 5 bytes and the buffer 128, so 25 records fill 125 bytes and the 26th crosses
    // the end of the buffer.
    for (DWORD i = 0; i < 100; ++i) ar << static_cast<BYTE>(i) << i;
    ar.Write(block.data(), static_cast<UINT>(block.size()));
    ar << static_cast<WORD>(0xBEEF);
    // 1502 is the full size: 100 records of 5, the block of 1000 and the final WORD.
    EXPECT_LT(file.GetLength(), 1502u);  // the tail is still buffered
    // Close writes out the tail, which the length check after this block depends on.
    ar.Close();
  }
  ASSERT_EQ(file.GetLength(), 500u + 1000u + 2u);
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load, 128);
  for (DWORD i = 0; i < 100; ++i) {
    BYTE b;
    DWORD d;
    ar >> b >> d;
    ASSERT_EQ(b, static_cast<BYTE>(i));
    ASSERT_EQ(d, i);
  }
  Bytes back(1000);
  // The block is larger than the buffer, so one Read has to join what is buffered with bytes
  // fetched from the file.
  EXPECT_EQ(ar.Read(back.data(), 1000), 1000u);
  EXPECT_EQ(back, block);
  WORD w;
  ar >> w;
  EXPECT_EQ(w, 0xBEEF);
}

TEST(ArchiveValues, NoFlushOnDeleteLosesTheTailAndFlushHandsBackUnreadBytes) {
  CMemFile file;
  {
    // The four bytes are still in the buffer when the archive goes, and with this flag they are
    // dropped, so the file stays empty.
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    ar << static_cast<DWORD>(1);
  }
  EXPECT_EQ(file.GetLength(), 0u);
  {
    CArchive ar(&file, CArchive::store);
    ar << static_cast<DWORD>(0x04030201) << static_cast<DWORD>(0x08070605);
  }  // the destructor flushes
  EXPECT_EQ(file.GetLength(), 8u);
  file.SeekToBegin();
  {
    CArchive ar(&file, CArchive::load);
    BYTE b;
    ar >> b;
    // The archive may have read all 8 bytes ahead. Close moves the file back over the unused ones,
    // leaving it at position 1 for the next reader.
    ar.Close();  // the file reads on right after the consumed byte
  }
  EXPECT_EQ(file.GetPosition(), 1u);
}

TEST(ArchiveValues, ContextCarriesAFormatVersion) {
  CArchiveContext context(5600);
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  EXPECT_EQ(ar.m_pDocument, nullptr);
  ar.m_pDocument = &context;
  EXPECT_EQ(ar.m_pDocument->GetFormatVersion(), 5600);
}

TEST(ArchiveValues, TextLinesWithoutLengthPrefix) {
  Bytes bytes = StoreBytes([](CArchive& ar) { ar.WriteString(u"one\r\ntwo\nlast"); });
  // 3 + 2 + 3 + 1 + 4 characters of two bytes each; neither a length nor a terminator is stored.
  EXPECT_EQ(bytes.size(), 13u * 2);
  LoadArchive in(bytes);
  CString line;
  EXPECT_TRUE(in.ar().ReadString(line));
  // This overload drops the line end, whether it is \r\n or \n alone.
  EXPECT_EQ(line, u"one");
  EXPECT_TRUE(in.ar().ReadString(line));
  EXPECT_EQ(line, u"two");
  EXPECT_TRUE(in.ar().ReadString(line));
  EXPECT_EQ(line, u"last");
  // A last line without a line end still counts as read; false comes only when nothing is left.
  EXPECT_FALSE(in.ar().ReadString(line));

  LoadArchive again(bytes);
  WCHAR buf[4];
  // The size includes the terminating zero, so at most three characters are taken. "one" fills the
  // buffer, and the next call picks up the rest of the same line, keeping its \r\n.
  ASSERT_NE(again.ar().ReadString(buf, 4), nullptr);
  EXPECT_EQ(std::u16string(buf), u"one");
  ASSERT_NE(again.ar().ReadString(buf, 4), nullptr);
  EXPECT_EQ(std::u16string(buf), u"\r\n");
}
