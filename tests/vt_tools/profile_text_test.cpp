/*
 * Checks how section and key text with CR LF line ends is searched, edited, converted to and from
 * bytes, and tested for being storable. Each table row is one input with its exact result, and the
 * row's text goes into the trace so that a failure names its case. Lookup ignores case while
 * SetProfileEntry compares section and key exactly, so the two can mean different entries for the
 * same names. The storability rules follow from the reading rules: what would end a value or a
 * section early is refused.
 */
#include "vt_tools/profile_text.h"

#include <gtest/gtest.h>

#include "platform/base/cstring.h"

namespace {

std::string Show(std::u16string_view text) { return CString(text).ToUtf8(); }

}  // namespace

// A header counts only at the start of a line, and a key only straight after a CR LF with '='
// directly behind it. A value runs to the next CR LF, the next '[' or the end of the text, with
// its blanks and case kept. So in "A=x[y" the section ends at the bracket: A reads as "x", and B
// on the next line is no longer found.
TEST(ProfileText, FindValue) {
  using S = ProfileLookup::Status;
  struct Case {
    const char* what;
    const char16_t* text;
    const char16_t* section;
    const char16_t* key;
    // A missing section and a missing key are told apart; in both cases the value comes back
    // empty.
    S status;
    const char16_t* value;
  } cases[] = {
      {"case ignored", u"\r\n[netz]\r\nNet_Timeout_Msec=1000\r\n", u"NETZ", u"NET_TIMEOUT_MSEC", S::kFound, u"1000"},
      {"value as stored", u"[S]\r\nk=MiXeD \r\n", u"s", u"K", S::kFound, u"MiXeD "},
      {"header is a whole line", u"x[S]\r\nA=1\r\n", u"S", u"A", S::kNoSection, u""},
      {"longer header not a match", u"[X]]\r\nA=1\r\n", u"X", u"A", S::kNoSection, u""},
      {"header after a longer one", u"[X]]\r\nA=1\r\n[X]\r\nA=2\r\n", u"X", u"A", S::kFound, u"2"},
      {"header inside a value is none", u"[T]\r\nB=[S]\r\nA=1\r\n", u"S", u"A", S::kNoSection, u""},
      {"header at the end of the text", u"A=1\r\n[S]", u"S", u"A", S::kNoKey, u""},
      {"first header wins", u"[S]\r\nA=1\r\n[S]\r\nA=2\r\n", u"S", u"A", S::kFound, u"1"},
      {"value to end of text", u"[S]\r\nA=1", u"S", u"A", S::kFound, u"1"},
      {"value to end of section", u"[S]\r\nA=1[T]\r\n", u"S", u"A", S::kFound, u"1"},
      {"blank value", u"[S]\r\nA=   \r\n", u"S", u"A", S::kFound, u"   "},
      {"empty value", u"[S]\r\nA=\r\n", u"S", u"A", S::kFound, u""},
      {"longer key not a match", u"[S]\r\nAB=1\r\nA=2\r\n", u"S", u"A", S::kFound, u"2"},
      {"bracket ends the section", u"[S]\r\nA=x[y\r\nB=2\r\n", u"S", u"A", S::kFound, u"x"},
      {"keys after a bracket are lost", u"[S]\r\nA=x[y\r\nB=2\r\n", u"S", u"B", S::kNoKey, u""},
      {"bare line feed not matched", u"[S]\nA=1\n", u"S", u"A", S::kNoKey, u""},
      {"blank before equals", u"[S]\r\nA =1\r\n", u"S", u"A", S::kNoKey, u""},
      {"key of another section", u"[S]\r\nA=1\r\n[T]\r\nB=2\r\n", u"S", u"B", S::kNoKey, u""},
      {"no section", u"[S]\r\nA=1\r\n", u"T", u"A", S::kNoSection, u""},
      {"no comment syntax", u"[S]\r\n;A=1\r\n", u"S", u";A", S::kFound, u"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileLookup found = FindProfileValue(c.text, c.section, c.key);
    EXPECT_EQ(found.status, c.status);
    EXPECT_EQ(Show(found.value), Show(c.value));
  }
}

// An unknown section is appended after an empty line, and a new key goes in as the last entry of
// its section, before the next header. An existing value is replaced up to its line end, or up to
// the end of the text without adding a CR LF. A new key brings its own CR LF behind it but none in
// front.
TEST(ProfileText, SetEntry) {
  struct Case {
    const char* what;
    const char16_t* text;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    const char16_t* expected;
  } cases[] = {
      {"new section appended", u"[a]\r\nX=1\r\n", u"B", u"K", u"v", u"[a]\r\nX=1\r\n\r\n[B]\r\nK=v\r\n"},
      {"header case matters", u"[netz]\r\nA=1\r\n", u"NETZ", u"A", u"2", u"[netz]\r\nA=1\r\n\r\n[NETZ]\r\nA=2\r\n"},
      {"key case matters", u"[S]\r\nkey=1\r\n", u"S", u"KEY", u"2", u"[S]\r\nkey=1\r\nKEY=2\r\n"},
      {"new key ends its section", u"[S]\r\nA=1\r\n[T]\r\nB=2\r\n", u"S", u"C", u"3",
       u"[S]\r\nA=1\r\nC=3\r\n[T]\r\nB=2\r\n"},
      {"value replaced", u"[S]\r\nA=old value\r\nB=2\r\n", u"S", u"A", u"new", u"[S]\r\nA=new\r\nB=2\r\n"},
      {"value at end of text replaced", u"[S]\r\nA=1", u"S", u"A", u"55", u"[S]\r\nA=55"},
      {"joined to an unterminated line", u"[S]\r\nA=1", u"S", u"B", u"2", u"[S]\r\nA=1B=2\r\n"},
      {"empty value", u"[S]\r\nA=1\r\n", u"S", u"A", u"", u"[S]\r\nA=\r\n"},
      {"longer header left alone", u"[X]]\r\nA=1\r\n", u"X", u"A", u"2", u"[X]]\r\nA=1\r\n\r\n[X]\r\nA=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Show(SetProfileEntry(c.text, c.section, c.key, c.value)), Show(c.expected));
  }
}

// As a signed char the byte 0xC4 is negative, so it widens to 0xFFC4 and not to 0x00C4. Narrowing
// keeps just the low byte, so 0xFFC4, 0x00C4 and 0x01C4 all become 0xC4. Bytes therefore survive
// widening and narrowing, while arbitrary text does not survive the opposite trip.
TEST(ProfileText, BytesWidenBySignExtension) {
  EXPECT_EQ(WidenProfileBytes("A\xC4\x7F\x80\xFF"), (std::u16string{u'A', 0xFFC4, 0x7F, 0xFF80, 0xFFFF}));
  EXPECT_EQ(NarrowProfileText(std::u16string{u'A', 0xFFC4, 0x00C4, 0x01C4}), "A\xC4\xC4\xC4");
  std::string all;
  // The string starts with a null byte, so the round trip also fails if either conversion stops at
  // a terminator.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(NarrowProfileText(WidenProfileBytes(all)), all);
}

// A line break in any part would be read back as further lines: the value "1\r\n[X]\r\nY=2" would
// create a section X. A '[' would cut the value short, and '=' in a key would move the split
// between key and value. In a value, ']' , '=' and ';' have no special meaning and are accepted.
TEST(ProfileText, StorableEntries) {
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    bool storable;
  } cases[] = {
      {u"S", u"K", u"plain value = with equals ] and ;", true},
      {u"S]x", u"K", u"v", false},
      {u"X]", u"K", u"v", false},
      {u"S", u"K", u"1\r\n[X]\r\nY=2", false},
      {u"S", u"K", u"a\nb", false},
      {u"S", u"K", u"a[b", false},
      {u"S", u"K=1", u"v", false},
      {u"S\r\nK=1", u"K", u"v", false},
      {u"S", u"\nK", u"v", false},
      {u"S", u"K", u"\u010Ax", false},  // stored as its low byte, a line feed
      {u"S", u"K", u"\u015Bx", false},  // low byte '['
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.section) + " / " + Show(c.key) + " / " + Show(c.value));
    EXPECT_EQ(IsStorableProfileEntry(c.section, c.key, c.value), c.storable);
  }
}
