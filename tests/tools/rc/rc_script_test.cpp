// The resource-script parser: what it reads, and where and why it refuses.
#include <gtest/gtest.h>

#include <map>

#include "platform/windows/winuser.h"
#include "tools/rc/generate.h"
#include "tools/rc/rc_script.h"

namespace {

// A 2 x 1 32-bit icon: one opaque red pixel, one transparent.
std::string TinyIcon() {
  std::string b;
  // Icon files are little-endian, so the low byte goes first here and the low half goes first in
  // u32.
  auto u16 = [&](uint32_t v) { b += static_cast<char>(v & 0xFF); b += static_cast<char>((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  // The 6-byte directory header: reserved, type 1 for an icon, and one image.
  u16(0); u16(1); u16(1);
  b += static_cast<char>(2); b += static_cast<char>(1); b += '\0'; b += '\0';
  // The image takes 52 bytes: a 40-byte header, 8 bytes for two pixels and 4 for the mask row. It
  // starts at offset 22, after the 6-byte directory header and one 16-byte entry.
  u16(1); u16(32); u32(40 + 8 + 4); u32(22);
  // The height is given as 2 for a picture one row high, because an icon's bitmap header counts
  // the colour rows and the mask rows together. The 12 is the 8 pixel bytes plus the 4 mask bytes.
  u32(40); u32(2); u32(2); u16(1); u16(32); u32(0); u32(12); u32(0); u32(0); u32(0); u32(0);
  u32(0xFFFF0000); u32(0x00000000);
  u32(0);  // mask row
  return b;
}

// Stands in for the disk: a name missing from the map is a file that cannot be read.
struct Files {
  std::map<std::string, std::string> files;
  rc::FileLoader Loader() {
    // The lambda holds a pointer to this object, so the Files must outlive the loader made from
    // it.
    return [this](const std::string& name, std::string* bytes) {
      auto it = files.find(name);
      if (it == files.end()) return false;
      *bytes = it->second;
      return true;
    };
  }
};

TEST(RcScriptTest, ReadsDialogsStringsIconsAndIncludedIdentifiers) {
  Files f;
  f.files["ids.h"] = "// ids\n#pragma once\n#define IDD_MAIN 300\n#define IDC_NAME 1001\n#define IDS_HELLO 5\n";
  f.files["tiny.ico"] = TinyIcon();
  const char* script = R"(#include "ids.h"
/* a block
   comment */
7 ICON "tiny.ico"
IDD_MAIN DIALOGEX 0, 0, 100, 50
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
CAPTION "Main ""window"""
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    EDITTEXT IDC_NAME,5,6,70,14,ES_PASSWORD | NOT WS_TABSTOP
    LTEXT "Name:",IDC_STATIC,5,22,30,8
    CONTROL "",42,"msctls_progress32",WS_BORDER,1,2,3,4
    ICON 7,43,1,1
    DEFPUSHBUTTON "OK",IDOK,50,30,40,14
END
STRINGTABLE
BEGIN
    IDS_HELLO "Hello\nwörld \\ done"
    6, "six"
END
)";
  ResourceSet set;
  rc::ParseError error;
  rc::ScriptSymbols symbols;
  ASSERT_TRUE(rc::ParseResourceScript(script, "t.rc", f.Loader(), &set, &error, &symbols)) << error.ToString();
  ASSERT_EQ(set.dialogs.count(300), 1u);
  // The names a tool may offer: every define, and the name each dialog was declared with.
  EXPECT_EQ(symbols.defines["IDC_NAME"], 1001u);
  EXPECT_EQ(symbols.dialogNames, (std::map<UINT, std::string>{{300, "IDD_MAIN"}}));
  const DialogTemplate& d = set.dialogs[300];
  // The script does not write DS_SETFONT; the FONT statement brings it in.
  EXPECT_EQ(d.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT);
  // A doubled quote inside a string stands for one quote.
  EXPECT_EQ(d.caption, u"Main \"window\"");
  EXPECT_EQ(d.fontName, u"MS Shell Dlg");
  ASSERT_EQ(d.items.size(), 5u);
  EXPECT_EQ(d.items[0].className, u"Edit");
  EXPECT_EQ(d.items[0].id, 1001);
  // NOT takes a bit away from the control's default style: WS_TABSTOP is gone, while WS_BORDER is
  // there without being written.
  EXPECT_EQ(d.items[0].style, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_PASSWORD);
  EXPECT_EQ(d.items[1].style, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT);
  // The script uses IDC_STATIC without defining it, so the parser has to know it. Its value of -1
  // is kept in 16 bits as 0xFFFF.
  EXPECT_EQ(d.items[1].id, 0xFFFF);
  EXPECT_EQ(d.items[2].className, u"msctls_progress32");
  // CONTROL puts the style before the position, so 1,2,3,4 are x, y, width and height.
  EXPECT_EQ(d.items[2].cy, 4);
  // In an ICON control the first number is the icon resource to show, not a control identifier; 43
  // is the identifier.
  EXPECT_EQ(d.items[3].textResourceId, 7);
  EXPECT_EQ(d.items[3].style, WS_CHILD | WS_VISIBLE | SS_ICON);
  EXPECT_EQ(d.items[4].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  EXPECT_EQ(set.strings[5], u"Hello\nw\u00f6rld \\ done");
  EXPECT_EQ(set.strings[6], u"six");
  ASSERT_EQ(set.icons[7].size(), 1u);
  // The two pixels come back as 32-bit values with alpha in the top byte, and the mask row adds
  // none.
  EXPECT_EQ(set.icons[7][0].argb, (std::vector<DWORD>{0xFFFF0000u, 0u}));
  // The generated source names every resource.
  std::string source = rc::GenerateSource(set, "t.rc");
  EXPECT_NE(source.find("set.dialogs[300]"), std::string::npos);
  // The generated literal must be escaped again: the newline, the backslash and the non-ASCII
  // letter all appear as escapes in the source text.
  EXPECT_NE(source.find("u\"Hello\\nw\\u00F6rld \\\\ done\""), std::string::npos);
}

TEST(RcScriptTest, NegativeControlIdsWrapToSixteenBits) {
  ResourceSet set;
  rc::ParseError error;
  // A temporary Files is enough: it lives until the call has returned, and this script names no
  // other file.
  ASSERT_TRUE(rc::ParseResourceScript("5 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\",-1,1,1,1,1\n LTEXT \"b\",-2,1,1,1,1\nEND\n",
                                      "t.rc", Files().Loader(), &set, &error))
      << error.ToString();
  // Modulo 65536, -1 becomes 65535 and -2 becomes 65534.
  EXPECT_EQ(set.dialogs[5].items[0].id, 0xFFFF);
  EXPECT_EQ(set.dialogs[5].items[1].id, 0xFFFE);
}

TEST(RcScriptTest, MalformedScriptsGiveFileLineAndReason) {
  struct Case {
    const char* script;
    int line;
    const char* reason;
  } cases[] = {
      {"1 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"a\",1,2,3\nEND\n", 4, "expected ',' but found 'END'"},
      {"\n\n5 BITMAP \"x.bmp\"\n", 3, "expected ICON, DIALOG or DIALOGEX after resource 5 but found 'BITMAP'"},
      {"STRINGTABLE\nBEGIN\n 1 \"open\n", 3, "string is not closed"},
      {"1 DIALOG 0,0,10,10\nSTYLE WS_BOGUS\nBEGIN\nEND\n", 2, "unknown name 'WS_BOGUS'"},
      {"#include \"missing.h\"\n", 1, "cannot read included file 'missing.h'"},
      {"1 ICON \"none.ico\"\n", 1, "cannot read icon file 'none.ico'"},
      {"1 DIALOG 0,0,10,10\nBEGIN\n  SLIDER 1,2,3,4,5\nEND\n", 3, "unknown control 'SLIDER'"},
      {"1 DIALOG 0,0,10,10\nBEGIN\n", 3, "dialog 1 is not closed with END"},
      {"#if 1\n", 1, "unsupported directive '#if'"},
      {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", 4, "string 1 is defined twice"},
      {"70000 DIALOG 0,0,1,1\nBEGIN\n PUSHBUTTON \"x\",70000,1,1,1,1\nEND\n", 3, "identifier 70000 is larger than 65535"},
      {"1 DIALOG 0,0,1,1\nBEGIN\nEND\n1 DIALOG 0,0,1,1\nBEGIN\nEND\n", 4, "dialog 1 is defined twice"},
  };
  // Left empty, so the header and the icon that two of the cases name fail to load.
  Files f;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].script);
    ResourceSet set;
    rc::ParseError error;
    ASSERT_FALSE(rc::ParseResourceScript(cases[i].script, "bad.rc", f.Loader(), &set, &error));
    EXPECT_EQ(error.file, "bad.rc");
    EXPECT_EQ(error.line, cases[i].line);
    EXPECT_EQ(error.reason, cases[i].reason);
  }
}

TEST(RcScriptTest, HostileNestingIsRefusedWithFileAndLine) {
  // Parentheses, NOT and the minus sign are three separate ways to nest an expression, and one
  // limit of 100 has to stop them all. Without it, a parser that recurses per level could run out
  // of stack at 20000.
  const std::string deepParens = std::string(20000, '(') + "1" + std::string(20000, ')');
  std::string deepNots;
  for (int i = 0; i < 20000; ++i) deepNots += "NOT ";
  std::string deepMinus(20000, '-');
  struct Case {
    std::string script;
    int line;
    const char* reason;
  } cases[] = {
      {"1 DIALOG 0,0,10,10\nSTYLE " + deepParens + "\nBEGIN\nEND\n", 2, "expression nested more than 100 levels deep"},
      {"1 DIALOG 0,0,10,10\nSTYLE " + deepNots + "WS_CHILD\nBEGIN\nEND\n", 2,
       "expression nested more than 100 levels deep"},
      {"\n\n1 DIALOG 0,0,10," + deepMinus + "10\nBEGIN\nEND\n", 3, "expression nested more than 100 levels deep"},
      // A define's value is an expression, never another directive.
      {"\n#define A #define B 1\n", 2, "#define A: unexpected character '#'"},
  };
  Files f;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Just the index is traced, since the scripts themselves run to tens of thousands of
    // characters.
    SCOPED_TRACE(testing::Message() << "case " << i);
    ResourceSet set;
    rc::ParseError error;
    ASSERT_FALSE(rc::ParseResourceScript(cases[i].script, "deep.rc", f.Loader(), &set, &error));
    EXPECT_EQ(error.file, "deep.rc");
    EXPECT_EQ(error.line, cases[i].line);
    EXPECT_EQ(error.reason, cases[i].reason);
  }
  // Within the limit the same forms are read.
  ResourceSet set;
  rc::ParseError error;
  // 99 parentheses with a NOT inside them stay within the limit of 100, so the refusals above are
  // about depth and not about the forms.
  std::string script = "1 DIALOG 0,0,10,10\nSTYLE " + std::string(99, '(') + "NOT WS_CHILD | WS_POPUP" +
                       std::string(99, ')') + "\nBEGIN\nEND\n";
  EXPECT_TRUE(rc::ParseResourceScript(script, "ok.rc", f.Loader(), &set, &error)) << error.ToString();
}

TEST(RcScriptTest, LongChainsOfDefinesEachCostOneLookup) {
  // D1 is (D0 | 0), D2 is (D1 | 0) and so on, each with the value 1. If a name were expanded again
  // at its use, D1999 would lead down through 1999 others, far past the nesting limit; a stored
  // value takes one step.
  std::string script = "#define D0 1\n";
  for (int i = 1; i < 2000; ++i)
    script += "#define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + " | 0)\n";
  script += "STRINGTABLE\nBEGIN\n D1999 \"last\"\nEND\n";
  Files f;
  ResourceSet set;
  rc::ParseError error;
  ASSERT_TRUE(rc::ParseResourceScript(script, "chain.rc", f.Loader(), &set, &error)) << error.ToString();
  ASSERT_EQ(set.strings.size(), 1u);
  // The string's number is what D1999 came to, 1 | 0 at each link, hence 1.
  EXPECT_EQ(set.strings.begin()->first, 1u);
}

TEST(RcScriptTest, IconDecoderRefusesWhatItCannotRead) {
  std::vector<IconImage> images;
  std::string reason;
  EXPECT_FALSE(rc::DecodeIcon("BM", &images, &reason));
  EXPECT_EQ(reason, "not an icon file");
  std::string icon = TinyIcon();
  icon[6 + 8 + 4 + 6 + 8] = 8;  // 8 bits per pixel in the image header
  // The image header starts at offset 22 and its bit count lies 14 bytes in, so this is byte 36 of
  // the file.
  icon[22 + 14] = 8;
  EXPECT_FALSE(rc::DecodeIcon(icon, &images, &reason));
  EXPECT_EQ(reason, "icon image 0 has 8 bits per pixel; only 32 are supported");
  // 30 bytes hold the directory and just the first 8 of the 40 bytes of image header.
  EXPECT_FALSE(rc::DecodeIcon(TinyIcon().substr(0, 30), &images, &reason));
}

}  // namespace
