/*
 * Checks the index of a profile text against the plain search through the same text. Each
 * combination of text, section and key goes to both FindProfileValue and ProfileIndex::Find, and
 * status and value must agree, so the search defines what is right. A change to the search rules
 * therefore has to be made in both.
 */
#include "vt_tools/profile_index.h"

#include <gtest/gtest.h>

#include "platform/base/cstring.h"
#include "vt_tools/profile_text.h"

namespace {

// Line breaks are spelled out as \r and \n, so traces and failed comparisons stay on one line.
std::string Show(std::u16string_view text) {
  std::string shown;
  for (char16_t ch : text) {
    if (ch == u'\r') shown += "\\r";
    else if (ch == u'\n') shown += "\\n";
    else shown += CString(std::u16string(1, ch)).ToUtf8();
  }
  return shown;
}

}  // namespace

// Every query on every text answers as the search through the text does:
// headers as whole lines, first header and first key winning, bodies ending at
// "[", and the names the index cannot hold (line breaks, "=" in a key).
TEST(ProfileIndex, AnswersAsTheSearchDoes) {
  const char16_t* texts[] = {
      u"[netz]\r\nNet_Timeout_Msec=1000\r\n",
      u"\r\n[S]\r\nA=1\r\nAB=2\r\nA=3\r\nB =4\r\n;C=5\r\n=6\r\nA=B=7\r\n",
      u"x[S]\r\nA=1\r\n[S]]\r\nA=2\r\n[S]\r\nA=3\r\n[s]\r\nA=4\r\n",
      u"[S]\r\nA=x[y\r\nB=2\r\n[T]\r\nB=3",
      u"[S]\nA=1\n[T]\r\n\r\nA=2\r\n\r\r\nB=3\r\nC\r\nD=4",
      u"[S[1]]\r\nA=1\r\n[]\r\nA=2\r\n[\r\nA=3\r\n[\xE0\xFF]\r\n\xE0=4\r\n[T]",
      u"[S]\r\nA=1\r\n[S]\r\nB=2\r\nA\r\nB=5\r\n[S]\r",
      u"[S]",
      u"",
  };
  // The section with line breaks, put in brackets, occurs literally in the seventh text. \xC0\x178
  // is the upper case of the header \xE0\xFF.
  const char16_t* sections[] = {u"S", u"s", u"NETZ", u"T", u"S]", u"S[1]", u"", u"\xC0\x178", u"\xE0\xFF",
                                u"S]\r\nA=1\r\n[S", u"[S"};
  const char16_t* keys[] = {u"A",      u"a",  u"AB",  u"B",   u"B ", u";C", u"", u"A=B", u"NET_TIMEOUT_MSEC",
                            u"\xC0", u"\xE0", u"A\r\nB", u"C\r\nD", u"\r\nA", u"Z"};
  for (const char16_t* text : texts) {
    ProfileIndex index(text);
    for (const char16_t* section : sections) {
      for (const char16_t* key : keys) {
        SCOPED_TRACE(Show(text) + " | " + Show(section) + " | " + Show(key));
        ProfileLookup searched = FindProfileValue(text, section, key);
        ProfileLookup indexed = index.Find(section, key);
        EXPECT_EQ(indexed.status, searched.status);
        EXPECT_EQ(Show(indexed.value), Show(searched.value));
      }
    }
  }
}

TEST(ProfileIndex, KeepsTheTextAsRead) {
  ProfileIndex index(u"[S]\r\nA=MiXeD \r\n");
  EXPECT_EQ(Show(index.text()), Show(u"[S]\r\nA=MiXeD \r\n"));
  // Names match in either case, but the value keeps its case and trailing blank.
  EXPECT_EQ(Show(index.Find(u"s", u"a").value), "MiXeD ");
}
