/*
 * Exercises the CString class on small literals: slicing, searching, editing in place, case and
 * trimming, direct buffer access, conversion, formatting and splitting into tokens. Several tests
 * apply edits in sequence to one string, so a later expectation depends on the steps before it.
 * The string table loader is the one piece of state that outlives a string.
 */
#include "platform/base/cstring.h"

#include <gtest/gtest.h>

TEST(CString, SlicesClampToTheText) {
  CString s(u"Quintara");
  EXPECT_EQ(s.Left(4), u"Quin");
  EXPECT_EQ(s.Left(99), u"Quintara");
  EXPECT_EQ(s.Left(-1), u"");
  EXPECT_EQ(s.Right(3), u"ara");
  EXPECT_EQ(s.Mid(5), u"ara");
  EXPECT_EQ(s.Mid(2, 3), u"int");
  EXPECT_EQ(s.Mid(20, 3), u"");
  EXPECT_EQ(s.GetLength(), 8);
}

TEST(CString, SearchAndEdit) {
  CString s(u"a.b.c");
  EXPECT_EQ(s.Find(u'.'), 1);
  // The search starts at index 2, past the first dot, but the result still counts from the start
  // of the text.
  EXPECT_EQ(s.Find(u'.', 2), 3);
  EXPECT_EQ(s.Find(u"b.c"), 2);
  EXPECT_EQ(s.Find(u'x'), -1);
  EXPECT_EQ(s.ReverseFind(u'.'), 3);
  EXPECT_EQ(s.FindOneOf(u"cb"), 2);
  EXPECT_EQ(s.Replace(u".", u"::"), 2);
  EXPECT_EQ(s, u"a::b::c");
  s.Delete(0, 3);
  EXPECT_EQ(s, u"b::c");
  s.Insert(0, u"x");
  EXPECT_EQ(s, u"xb::c");
  EXPECT_EQ(s.Remove(u':'), 2);
  EXPECT_EQ(s, u"xbc");
}

TEST(CString, CaseTrimAndCompare) {
  CString s(u"  Stra\u00DFe \u00E9t\u00E9 \t");
  s.Trim();
  EXPECT_EQ(s, u"Stra\u00DFe \u00E9t\u00E9");
  CString upper = s;
  upper.MakeUpper();
  // The sharp s has no single capital letter in common use and stays as it is, while the accented
  // letters change.
  EXPECT_EQ(upper, u"STRA\u00DFE \u00C9T\u00C9");
  EXPECT_EQ(upper.CompareNoCase(s), 0);
  EXPECT_LT(CString(u"abc").Compare(u"abd"), 0);
  EXPECT_GT(CString(u"b").CompareNoCase(u"A"), 0);
  CString t(u"xxhixx");
  t.Trim(u'x');
  EXPECT_EQ(t, u"hi");
}

TEST(CString, BufferAccess) {
  CString s;
  WCHAR* p = s.GetBuffer(10);
  p[0] = u'h';
  p[1] = u'i';
  p[2] = 0;
  // Called without a length, it takes the length from the zero written at p[2], so 2 of the 10
  // reserved characters remain.
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"hi");
  EXPECT_EQ(s.GetLength(), 2);
}

TEST(CString, AnsiConstructionAndUtf8) {
  CString s("caf\xE9");
  EXPECT_EQ(s, u"caf\u00E9");
  EXPECT_EQ(s.ToUtf8(), "caf\xC3\xA9");
  EXPECT_EQ(CString::FromUtf8("\xE2\x82\xAC"), u"\u20AC");
}

TEST(CString, LoadStringUsesInstalledTable) {
  SetStringTableLoader([](UINT id, std::u16string& text) {
    if (id != 139) return false;
    text = u"Quintara Configuration";
    return true;
  });
  // The old text shows that a successful load replaces it; the failed one further down must leave
  // the string empty.
  CString s(u"old");
  EXPECT_TRUE(s.LoadString(139));
  EXPECT_EQ(s, u"Quintara Configuration");
  EXPECT_FALSE(s.LoadString(7332));
  EXPECT_TRUE(s.IsEmpty());
  // The loader is set globally, so it is taken away again before other tests run.
  SetStringTableLoader(nullptr);
}

TEST(CString, FormatAcceptsCStringArguments) {
  CString name(u"x");
  CString s;
  s.Format(u"%s=%d", name, 3);
  EXPECT_EQ(s, u"x=3");
  s.AppendFormat(u"/%04X", 0xAB);
  EXPECT_EQ(s, u"x=3/00AB");
}

TEST(CString, TokenizeWalksTokens) {
  CString s(u",a,,bc,");
  int pos = 0;
  // Runs of separators count as one: the leading comma and the double one yield no empty tokens.
  // The end shows as an empty result with pos at -1.
  EXPECT_EQ(s.Tokenize(u",", pos), u"a");
  EXPECT_EQ(s.Tokenize(u",", pos), u"bc");
  EXPECT_EQ(s.Tokenize(u",", pos), u"");
  EXPECT_EQ(pos, -1);
}
