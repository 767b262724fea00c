// The .reg parser and writer on strings.
#include <gtest/gtest.h>

#include "platform/registry/regfile/reg_file.h"
#include "platform/registry/regfile/reg_stream.h"

namespace {

using regfile::Entry;
using Bytes = std::vector<BYTE>;

// Feeds registry text to the decoder, parser and writer and compares entries, bytes and error
// lines exactly. File bytes are first decoded to UTF-16 text, the text is parsed into entries, and
// the writer turns keys and values back into text that must parse to the same data. The later
// tests run the same stages on input cut into small pieces, where the result must not depend on
// the cuts. Expected string data is built here as little-endian UTF-16 bytes.
Bytes Utf16(std::u16string_view s, bool terminate = true) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<BYTE>(c & 0xFF));
    b.push_back(static_cast<BYTE>(c >> 8));
  }
  // Registry strings normally include their terminator, so an empty string is two zero bytes, not
  // none. Tests pass false to build data that lacks it.
  if (terminate) b.insert(b.end(), {0, 0});
  return b;
}

const std::u16string kHeader = u"Windows Registry Editor Version 5.00\r\n\r\n";

TEST(RegFileParser, EveryValueForm) {
  std::u16string text = kHeader +
                        u"; a comment\r\n"
                        u"[HKEY_LOCAL_MACHINE\\Software\\Veltrona\\kalVNCSrv]\r\n"
                        u"@=\"default\"\r\n"
                        u"\"Text\"=\"C:\\\\Path \\\"quoted\\\"\"\r\n"
                        u"\"Empty\"=\"\"\r\n"
                        u"\"DebugLevel\"=dword:0000000a\r\n"
                        u"\"Short\"=dword:A\r\n"
                        u"\"Password\"=hex:01,02,ff,7E\r\n"
                        u"\"NoBytes\"=hex:\r\n"
                        u"\"Expand\"=hex(2):25,00,50,00,25,00,00,00\r\n"
                        u"\"Multi\"=hex(7):61,00,00,00,\\\r\n"
                        u"  62,00,00,00,\\\r\n"
                        u"\t00,00\r\n"
                        u"\"Qword\"=hex(b):01,00,00,00,00,00,00,80\r\n"
                        u"\"None\"=hex(0):\r\n"
                        u"\"Big\"=hex(100000):aa\r\n"
                        u"\"Spaced\" = dword:00000001\r\n"
                        u"\"Gone\"=-\r\n"
                        u"@=-\r\n"
                        u"\r\n"
                        u"[-HKEY_CURRENT_USER\\Old]\r\n";
  regfile::ParseResult r = regfile::ParseRegText(text);
  ASSERT_TRUE(r.ok()) << "line " << r.errorLine << ": " << r.error;
  struct Want {
    Entry::Kind kind;
    std::u16string name;
    DWORD type;
    Bytes data;
    int line;
  } want[] = {
      {Entry::kKey, u"", 0, {}, 4},
      {Entry::kValue, u"", 1, Utf16(u"default"), 5},
      {Entry::kValue, u"Text", 1, Utf16(u"C:\\Path \"quoted\""), 6},
      {Entry::kValue, u"Empty", 1, Utf16(u""), 7},
      {Entry::kValue, u"DebugLevel", 4, {10, 0, 0, 0}, 8},
      {Entry::kValue, u"Short", 4, {10, 0, 0, 0}, 9},
      {Entry::kValue, u"Password", 3, {1, 2, 0xFF, 0x7E}, 10},
      {Entry::kValue, u"NoBytes", 3, {}, 11},
      {Entry::kValue, u"Expand", 2, Utf16(u"%P%"), 12},
      {Entry::kValue, u"Multi", 7, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}, 13},
      {Entry::kValue, u"Qword", 11, {1, 0, 0, 0, 0, 0, 0, 0x80}, 16},
      {Entry::kValue, u"None", 0, {}, 17},
      {Entry::kValue, u"Big", 0x100000, {0xAA}, 18},
      {Entry::kValue, u"Spaced", 4, {1, 0, 0, 0}, 19},
      {Entry::kDeleteValue, u"Gone", 0, {}, 20},
      {Entry::kDeleteValue, u"", 0, {}, 21},
      {Entry::kDeleteKey, u"", 0, {}, 23},
  };
  // Must stop the test on a mismatch, because the loop below indexes both lists by the same
  // position.
  ASSERT_EQ(r.entries.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const Entry& e = r.entries[i];
    EXPECT_EQ(e.kind, want[i].kind);
    EXPECT_EQ(e.name, want[i].name);
    EXPECT_EQ(e.type, want[i].type);
    EXPECT_EQ(e.data, want[i].data);
    EXPECT_EQ(e.line, want[i].line);
    // Each entry carries the full path of its key, so it can be applied without looking back. Only
    // the last entry belongs to the second key.
    EXPECT_EQ(e.key, i + 1 < std::size(want) ? u"HKEY_LOCAL_MACHINE\\Software\\Veltrona\\kalVNCSrv"
                                             : u"HKEY_CURRENT_USER\\Old");
  }
}

TEST(RegFileParser, Regedit4StringsAreEightBit) {
  // "é" is 0xE9 in the device code page; the text arrives already widened.
  std::u16string text = u"REGEDIT4\n\n[HKEY_CLASSES_ROOT\\X]\n\"S\"=\"caf\u00e9\"\n\"E\"=hex(2):41,e9,00\n";
  regfile::ParseResult r = regfile::ParseRegText(text);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.entries[1].data, Utf16(u"caf\u00e9"));
  // In this format hex(2) data holds one byte per character and must be widened: 41,e9,00 becomes
  // 41 00 e9 00 00 00, the same bytes the newer format would list in full.
  EXPECT_EQ(r.entries[2].data, Utf16(u"A\u00e9"));
  EXPECT_EQ(r.entries[2].type, 2u);
}

TEST(RegFileParser, ErrorsNameTheirLine) {
  struct Case {
    std::u16string text;
    int line;
    const char* says;
  } cases[] = {
      {u"", 1, "empty"},
      {u"REGEDIT5\r\n", 1, "first line"},
      {kHeader + u"\"V\"=dword:1\r\n", 3, "before any key"},
      {kHeader + u"[HKEY_LOCAL_MACHINE\\A\r\n", 3, "]"},
      {kHeader + u"[]\r\n", 3, "empty"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"dword:1\r\n", 4, "\"=\""},
      {kHeader + u"[HKLM\\A]\r\n\"V=dword:1\r\n", 4, "not closed"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=\"a\\tb\"\r\n", 4, "escape"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=\"a\" trailing\r\n", 4, "after the quoted"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=dword:123456789\r\n", 4, "1 to 8"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=dword:xyz\r\n", 4, "1 to 8"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=dword:\r\n", 4, "1 to 8"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=hex:1,02\r\n", 4, "bad hex byte"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=hex:01,,02\r\n", 4, "bad hex byte"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=hex:01,02,\r\n", 4, "ends with a comma"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=hex:01,\\\r\n  zz\r\n", 5, "bad hex byte"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=hex:01,\\", 4, "past the end"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=hex:01,\\\r\n\r\n", 5, "ends with a comma"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=hex(g):01\r\n", 4, "hex(type)"},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=hex(2)01\r\n", 4, "\":\""},
      {kHeader + u"[HKLM\\A]\r\n\"V\"=word:1\r\n", 4, "unknown value data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    regfile::ParseResult r = regfile::ParseRegText(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.errorLine, c.line);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    // A fault discards what was parsed before it, even a valid key line, so a caller of
    // ParseRegText cannot apply half a file.
    EXPECT_TRUE(r.entries.empty());
  }
}

TEST(RegFileWriter, WritesTheFormatAndParsesBackExactly) {
  Bytes longBinary;
  // 100 bytes need 299 characters as comma-separated hex, more than one line may hold, so this
  // value has to wrap. The products pass 255 and wrap as well: 86 * 3 = 258 is stored as 2.
  for (int i = 0; i < 100; ++i) longBinary.push_back(static_cast<BYTE>(i * 3));
  // Several values do not fit the plain form of their type: a string with no terminator, one of a
  // single byte, one holding a line break, and a dword of two bytes. Written plainly they would
  // come back changed, for instance as a dword of four bytes, so they test that the exact bytes
  // and type survive.
  std::vector<regfile::DumpKey> keys = {
      {u"HKEY_LOCAL_MACHINE\\Software\\Veltrona\\kalVNCSrv",
       {
           {u"", 1, Utf16(u"default")},
           {u"Quote\"And\\Slash", 1, Utf16(u"C:\\dir \"x\"")},
           {u"DebugLevel", 4, {0x0a, 0, 0, 0}},
           {u"Password", 3, {0xde, 0xad, 0xbe, 0xef, 0, 1, 2, 3}},
           {u"Long", 3, longBinary},
           {u"NoTerminator", 1, Utf16(u"ab", false)},
           {u"Odd", 1, {'a'}},
           {u"TwoLines", 1, Utf16(u"a\r\nb")},
           {u"ShortDword", 4, {1, 2}},
           {u"Expand", 2, Utf16(u"%WINDIR%")},
           {u"Multi", 7, {'x', 0, 0, 0, 0, 0}},
           {u"Qword", 11, {1, 2, 3, 4, 5, 6, 7, 8}},
           {u"None", 0, {}},
           {u"EmptyBinary", 3, {}},
       }},
      {u"HKEY_LOCAL_MACHINE\\Software\\Veltrona\\kalVNCSrv\\Empty", {}},
  };
  std::u16string text = regfile::FormatRegText(keys);
  // The first line has 36 characters and the two line ends add 4, which makes 40.
  EXPECT_EQ(text.substr(0, 40), u"Windows Registry Editor Version 5.00\r\n\r\n");
  // The line break in front of the bracket makes sure that the key starts a line of its own.
  EXPECT_NE(text.find(u"\r\n[HKEY_LOCAL_MACHINE\\Software\\Veltrona\\kalVNCSrv]\r\n@=\"default\"\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\"Quote\\\"And\\\\Slash\"=\"C:\\\\dir \\\"x\\\"\"\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\"DebugLevel\"=dword:0000000a\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\"Password\"=hex:de,ad,be,ef,00,01,02,03\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\"Qword\"=hex(b):01,02,03,04,05,06,07,08\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\"None\"=hex(0):\r\n"), std::u16string::npos);
  // Quoted text would gain a terminator when parsed, so the string is written as its four raw
  // bytes with type 1.
  EXPECT_NE(text.find(u"\"NoTerminator\"=hex(1):61,00,62,00\r\n"), std::u16string::npos);
  // Long data wraps with a backslash and two spaces; no line exceeds 80 columns.
  EXPECT_NE(text.find(u",\\\r\n  "), std::u16string::npos);
  for (size_t start = 0, end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
    EXPECT_LE(end - start, 80u);

  regfile::ParseResult r = regfile::ParseRegText(text);
  ASSERT_TRUE(r.ok()) << "line " << r.errorLine << ": " << r.error;
  // One entry for the first key, 14 for its values and one for the second key, 16 in all. The key
  // entry comes first, which is why value i is compared with entry i + 1.
  ASSERT_EQ(r.entries.size(), 1 + keys[0].values.size() + 1);
  for (size_t i = 0; i < keys[0].values.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(keys[0].values[i].name));
    const Entry& e = r.entries[i + 1];
    EXPECT_EQ(e.kind, Entry::kValue);
    EXPECT_EQ(e.name, keys[0].values[i].name);
    EXPECT_EQ(e.type, keys[0].values[i].type);
    EXPECT_EQ(e.data, keys[0].values[i].data);
  }
  // A key without values must still be written, or it would be lost in a round trip.
  EXPECT_EQ(r.entries.back().key, keys[1].path);
}

TEST(RegFileText, DecodesByMarkAndHeader) {
  std::u16string text;
  std::string error;
  ASSERT_TRUE(regfile::DecodeRegFile(regfile::EncodeUnicodeFile(u"Windows \u00e9"), &text, &error));
  EXPECT_EQ(text, u"Windows \u00e9");
  ASSERT_TRUE(regfile::DecodeRegFile("\xEF\xBB\xBFWindows \xC3\xA9", &text, &error));
  EXPECT_EQ(text, u"Windows \u00e9");
  ASSERT_TRUE(regfile::DecodeRegFile("Windows \xC3\xA9", &text, &error));
  EXPECT_EQ(text, u"Windows \u00e9");
  // Without a mark, the REGEDIT4 header selects the 8-bit code page, where 0xE9 is "é" and 0x80
  // the euro sign. As UTF-8 the same two bytes would be invalid.
  ASSERT_TRUE(regfile::DecodeRegFile("REGEDIT4\r\n\xE9\x80", &text, &error));
  EXPECT_EQ(text, u"REGEDIT4\r\n\u00e9\u20ac");
  EXPECT_FALSE(regfile::DecodeRegFile("\xFF\xFEW\x00x", &text, &error));
  EXPECT_NE(error.find("odd"), std::string::npos);
  // The explicit length keeps the zero byte in the string. The literal is split because "\xFEA"
  // would be read as one hexadecimal escape.
  EXPECT_EQ(regfile::EncodeUnicodeFile(u"A"), std::string("\xFF\xFE" "A\x00", 4));
}

TEST(RegFileText, TextThatIsNotValidInItsEncodingIsRefusedWithItsLine) {
  // Each case puts its fault at a known line and names the first offending unit or byte. In "low
  // surrogate first" both surrogates are wrong, but DC00 comes first and must be the one named.
  // D800 is built by number because a literal may not contain a lone surrogate.
  struct Case {
    const char* name;
    std::string bytes;
    int line;
    const char* mentions;
  } cases[] = {
      // Line 3 holds U+D800 with no low surrogate after it.
      {"lone surrogate",
       regfile::EncodeUnicodeFile(u"Windows Registry Editor Version 5.00\r\n\r\n\"" + std::u16string(1, char16_t(0xD800)) +
                                  u"x\"=\"1\"\r\n"),
       3, "D800"},
      {"low surrogate first", regfile::EncodeUnicodeFile(std::u16string{u'A', u'\r', u'\n', u'B', 0xDC00, 0xD800}), 2,
       "DC00"},
      {"bad UTF-8", "Windows Registry Editor Version 5.00\r\n\"V\"=\"\xC3(\"\r\n", 2, "C3"},
      {"UTF-8 cut short at the end", "\xEF\xBB\xBFWindows\n\n\n\xE2\x82", 4, "E2"},
      {"overlong UTF-8", "Windows\r\n\xC0\xAF", 2, "C0"},
      {"byte without a character in Windows-1252", "REGEDIT4\r\n\r\n\r\n\"V\"=\"\x81\"\r\n", 4, "81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text;
    std::string error;
    // Starts at a value that no case expects, so a decoder that fails without setting the line is
    // noticed.
    int line = -1;
    EXPECT_FALSE(regfile::DecodeRegFile(c.bytes, &text, &error, &line));
    EXPECT_EQ(line, c.line);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  // Paired surrogates and every defined Windows-1252 byte are fine.
  std::u16string text;
  std::string error;
  EXPECT_TRUE(regfile::DecodeRegFile(regfile::EncodeUnicodeFile(u"A\U0001F600"), &text, &error));
  EXPECT_TRUE(regfile::DecodeRegFile("REGEDIT4\r\n\x80\x8E\x9F\xFF", &text, &error));
}

// What the decoder and the parser make of `bytes` fed in pieces of `piece`
// bytes (and the text in pieces of `piece` characters): the entries' kinds,
// names, types and data, and lines, or the fault with its line, as one text.
std::string InPieces(const std::string& bytes, size_t piece) {
  regfile::RegFileDecoder decoder;
  std::u16string text;
  bool ok = true;
  // substr shortens the last piece by itself, and the loop ends at the first fault, so nothing is
  // fed to a decoder that has failed.
  for (size_t at = 0; ok && at < bytes.size(); at += piece) ok = decoder.Feed(bytes.substr(at, piece), &text);
  if (!ok || !decoder.Finish(&text))
    return "decoding fault at line " + std::to_string(decoder.errorLine()) + ": " + decoder.error();
  regfile::RegTextParser parser;
  std::string out;
  // Empties the parser's list after each piece, as a reader of a large file would, so the parser
  // cannot rely on entries it has already handed over.
  auto take = [&] {
    for (const Entry& e : parser.entries())
      out += std::to_string(e.kind) + " " + ::testing::PrintToString(e.key) + " " + ::testing::PrintToString(e.name) +
             " " + std::to_string(e.type) + " " + ::testing::PrintToString(e.data) + " @" + std::to_string(e.line) + "\n";
    parser.entries().clear();
  };
  for (size_t at = 0; ok && at < text.size(); at += piece) {
    ok = parser.Feed(std::u16string_view(text).substr(at, piece));
    take();
  }
  // Finish handles a last line that has no line end, and it is where data ending in a continuation
  // shows as a fault. The call to take after it collects entries completed there, or before a
  // fault.
  if (ok) ok = parser.Finish();
  take();
  if (!ok) out += "fault at line " + std::to_string(parser.errorLine()) + ": " + parser.error();
  return out;
}

TEST(RegFileInPieces, EverySplitGivesWhatTheWholeGives) {
  const std::string crlf = "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\A]\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-16 with a surrogate pair and CR LF",
       regfile::EncodeUnicodeFile(u"Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\A]\r\n\"S\"=\"x\U0001F600y\"\r\n"
                                  u"\"H\"=hex(7):61,00,\\\r\n  00,00\r\n")},
      {"UTF-8 with every line end", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n[HKLM\\A]\r\"\xE2\x82\xAC\"=dword:1\r\n"
                                    "\"\xF0\x9F\x98\x80\"=hex:01,\\\r  02\n@=-\r\r[-HKLM\\B]"},
      {"REGEDIT4 strings widened", "REGEDIT4\r\n[HKLM\\A]\r\n\"S\"=\"\xE9\"\r\n\"E\"=hex(2):e9,00\r\n"},
      {"hex data past the end", crlf + "\"H\"=hex:01,\\"},
      {"a syntax fault after values", crlf + "\"A\"=dword:1\r\n\"B\"=hex:1,2\r\n"},
      {"bad UTF-8 on line 5", crlf + "\"A\"=dword:1\r\n\"B\"=\"\xE2\x82(\"\r\n"},
      {"UTF-8 cut at the end", crlf + "\"A\"=\"\xE2\x82"},
      {"lone high surrogate at the end", regfile::EncodeUnicodeFile(u"Windows\r\r\n" + std::u16string(1, char16_t(0xD800)))},
      {"odd UTF-16", std::string("\xFF\xFEW\x00i\x00n", 7)},
      {"a short file", "REG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A piece larger than the input gives the whole in one call. That holds for the text too,
    // since decoding never yields more UTF-16 units than there were bytes.
    std::string whole = InPieces(c.bytes, c.bytes.size() + 1);
    // Size 1 cuts inside every UTF-8 sequence, surrogate pair and CR LF. The other sizes move the
    // cuts around, so a line end counted twice or a lost half character changes the result.
    for (size_t piece = 1; piece <= 9; ++piece) EXPECT_EQ(InPieces(c.bytes, piece), whole) << "pieces of " << piece;
  }
  // And the whole-text functions say the same.
  std::u16string text;
  std::string error;
  ASSERT_TRUE(regfile::DecodeRegFile(cases[1].bytes, &text, &error));
  regfile::ParseResult r = regfile::ParseRegText(text);
  ASSERT_TRUE(r.ok()) << r.error;
  // The key, two values, one deleted value and one deleted key. The last line has no line end and
  // must still be counted.
  ASSERT_EQ(r.entries.size(), 5u);
  EXPECT_EQ(r.entries[1].name, u"\u20ac");
  EXPECT_EQ(r.entries[2].name, u"\U0001F600");
  EXPECT_EQ(r.entries[2].data, Bytes({1, 2}));
  EXPECT_EQ(r.entries[2].line, 4);  // a lone CR ended line 3
  EXPECT_EQ(r.entries[4].kind, Entry::kDeleteKey);
}

TEST(RegFileInPieces, TheWriterGivesTheSameTextInAnyPieceSize) {
  Bytes big;
  for (int i = 0; i < 1000; ++i) big.push_back(static_cast<BYTE>(i * 7));
  // The long values need many wrapped lines, and one name contains a line break, so cuts can fall
  // within names, data and continuations.
  std::vector<regfile::DumpKey> keys = {
      {u"HKEY_LOCAL_MACHINE\\A", {{u"Big", 3, big}, {u"Line\r\nName", 7, big}, {u"S", 1, Utf16(u"say \"hi\"")}}},
      {u"HKEY_LOCAL_MACHINE\\A\\B", {{u"", 4, {1, 2, 3, 4}}}},
  };
  std::u16string whole = regfile::FormatRegText(keys);
  for (size_t piece : {1, 7, 100, 4096}) {
    SCOPED_TRACE(piece);
    std::u16string joined;
    size_t pieces = 0;
    regfile::RegTextWriter writer([&](std::u16string_view text) {
      joined += text;
      ++pieces;
      return true;
    }, piece);
    // The writer gets one key at a time and the result must equal that of FormatRegText, which is
    // given all keys at once.
    for (const regfile::DumpKey& k : keys) ASSERT_TRUE(writer.Key(k.path, k.values));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(joined, whole);
    if (piece < 100) {
      // Each 1000-byte value takes about 3000 characters, so the whole is over 6000 and more than
      // 30 calls to the sink are required. A writer that collected everything until Finish would
      // make far fewer.
      EXPECT_GT(pieces, whole.size() / 200) << "the text was held, not handed on";
    }
  }
  // A sink that refuses stops the writer.
  regfile::RegTextWriter refused([](std::u16string_view) { return false; }, 16);
  EXPECT_FALSE(refused.Key(keys[0].path, keys[0].values));
  // The failure stays with the writer: Finish reports it again, so a caller that checks only the
  // end still learns that the output is incomplete.
  EXPECT_FALSE(refused.Finish());
}

}  // namespace
