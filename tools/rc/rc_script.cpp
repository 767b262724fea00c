// Resource-script parsing: tokens, #include/#define, expressions, statements.
#include "tools/rc/rc_script.h"

#include <cctype>
#include <map>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/controls/commctrl.h"
#include "platform/windows/winuser.h"

namespace rc {
namespace {

// Names a script may use in expressions, with the platform's values.
const std::map<std::string, uint32_t>& Constants() {
  // Built on the first call and kept. Both places that look names up try the script's own #define
  // names first, so a script can override an entry.
  static const std::map<std::string, uint32_t> table = {
#define C(name) {#name, static_cast<uint32_t>(name)}
      C(WS_OVERLAPPED), C(WS_POPUP), C(WS_CHILD), C(WS_MINIMIZE), C(WS_VISIBLE), C(WS_DISABLED),
      C(WS_CLIPSIBLINGS), C(WS_CLIPCHILDREN), C(WS_MAXIMIZE), C(WS_CAPTION), C(WS_BORDER), C(WS_DLGFRAME),
      C(WS_VSCROLL), C(WS_HSCROLL), C(WS_SYSMENU), C(WS_THICKFRAME), C(WS_GROUP), C(WS_TABSTOP),
      C(WS_EX_DLGMODALFRAME), C(WS_EX_NOPARENTNOTIFY), C(WS_EX_TOPMOST), C(WS_EX_TOOLWINDOW), C(WS_EX_WINDOWEDGE),
      C(WS_EX_CLIENTEDGE), C(WS_EX_CONTROLPARENT), C(WS_EX_STATICEDGE), C(WS_EX_APPWINDOW),
      C(DS_ABSALIGN), C(DS_SYSMODAL), C(DS_SETFONT), C(DS_MODALFRAME), C(DS_NOIDLEMSG), C(DS_SETFOREGROUND),
      C(DS_CONTROL), C(DS_CENTER),
      C(BS_PUSHBUTTON), C(BS_DEFPUSHBUTTON), C(BS_CHECKBOX), C(BS_AUTOCHECKBOX), C(BS_RADIOBUTTON), C(BS_3STATE),
      C(BS_AUTO3STATE), C(BS_GROUPBOX), C(BS_AUTORADIOBUTTON), C(BS_OWNERDRAW), C(BS_LEFTTEXT),
      C(ES_LEFT), C(ES_CENTER), C(ES_RIGHT), C(ES_MULTILINE), C(ES_UPPERCASE), C(ES_LOWERCASE), C(ES_PASSWORD),
      C(ES_AUTOVSCROLL), C(ES_AUTOHSCROLL), C(ES_NOHIDESEL), C(ES_READONLY), C(ES_WANTRETURN), C(ES_NUMBER),
      C(SS_LEFT), C(SS_CENTER), C(SS_RIGHT), C(SS_ICON), C(SS_BLACKRECT), C(SS_LEFTNOWORDWRAP), C(SS_NOPREFIX),
      C(SS_NOTIFY), C(SS_CENTERIMAGE),
      C(PBS_SMOOTH), C(PBS_VERTICAL), C(PBS_MARQUEE),
      C(IDOK), C(IDCANCEL), C(IDABORT), C(IDRETRY), C(IDIGNORE), C(IDYES), C(IDNO),
#undef C
      {"IDC_STATIC", 0xFFFFu},
      {"ID_HELP", 0xE146u},  // the framework's Help command
  };
  return table;
}

// kEnd closes the list that the parser reads, which lets the parser look at the current token
// without a bounds check.
enum class Tok { kIdent, kNumber, kString, kPunct, kEnd };

// `line` is where the token starts, for error messages. A number keeps its spelling in `text` for
// the same use.
struct Token {
  Tok kind;
  std::string text;  // identifier, punctuation, or UTF-8 string contents
  uint32_t number = 0;
  int line = 0;
};

// "NOT WS_BORDER" is read as set 0 and cleared WS_BORDER. The two are kept apart because NOT
// usually removes a bit from a default that the expression itself doesn't contain; the caller
// applies it as (default | set) & ~cleared, so a cleared bit loses wherever NOT stands in the
// expression.
struct Value {
  uint32_t set = 0;
  uint32_t cleared = 0;  // bits named after NOT
};

// Thrown by the lexer and the parser at the point of the error and turned into a ParseError in
// ParseResourceScript. An #include or #define catches it on the way and rethrows it with its own
// line.
class Failure {
 public:
  Failure(int line, std::string reason) : line(line), reason(std::move(reason)) {}
  int line;
  std::string reason;
};

class Lexer {
 public:
  // kRefused is for the value of a #define, where a '#' is then reported as an unexpected
  // character.
  enum class Directives { kAllowed, kRefused };
  // Keeps a view of the text, a pointer to the defines and a reference to the loader, so all three
  // must outlive it. Lexers for included files share the same defines map, which is how a header's
  // names reach the script.
  Lexer(std::string_view text, std::map<std::string, uint32_t>* defines, const FileLoader& loader, int depth,
        Directives directives = Directives::kAllowed)
      : s_(text), defines_(defines), loader_(loader), depth_(depth), directives_(directives) {}

  // Turns the whole text into tokens in one pass. Directives are carried out on the way and leave
  // no tokens, only entries in the defines.
  std::vector<Token> Run() {
    std::vector<Token> out;
    // Stays true over blanks and comments, so an indented '#' still starts a directive, while one
    // after a token on the same line is an error.
    bool lineStart = true;
    while (i_ < s_.size()) {
      char c = s_[i_];
      // Must come before the isspace test, which would accept '\n' too and lose the line count.
      if (c == '\n') {
        ++line_;
        ++i_;
        lineStart = true;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i_;
        continue;
      }
      if (s_.substr(i_, 2) == "//") {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
        continue;
      }
      if (s_.substr(i_, 2) == "/*") {
        size_t end = s_.find("*/", i_ + 2);
        if (end == std::string_view::npos) throw Failure(line_, "comment is not closed");
        // The comment is skipped in one jump, so its newlines are counted here to keep later error
        // lines right.
        for (size_t k = i_; k < end; ++k)
          if (s_[k] == '\n') ++line_;
        i_ = end + 2;
        continue;
      }
      if (c == '#' && lineStart && directives_ == Directives::kAllowed) {
        Directive();
        continue;
      }
      lineStart = false;
      if (c == '"') {
        out.push_back(String());
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        out.push_back(Number());
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
        out.push_back(Token{Tok::kIdent, std::string(s_.substr(start, i_ - start)), 0, line_});
      } else if (std::string_view(",|+-(){}").find(c) != std::string_view::npos) {
        out.push_back(Token{Tok::kPunct, std::string(1, c), 0, line_});
        ++i_;
      } else {
        throw Failure(line_, std::string("unexpected character '") + c + "'");
      }
    }
    // Also added for empty input, so the list has at least one token.
    out.push_back(Token{Tok::kEnd, "", 0, line_});
    return out;
  }

 private:
  // Leaves i_ on the newline, not behind it, so Run still counts the line. The text is cut at "//"
  // only after i_ has moved past the whole line.
  std::string RestOfLine() {
    size_t end = s_.find('\n', i_);
    if (end == std::string_view::npos) end = s_.size();
    std::string rest(s_.substr(i_, end - i_));
    i_ = end;
    size_t comment = rest.find("//");
    if (comment != std::string::npos) rest.resize(comment);
    return rest;
  }

  void Directive() {
    int line = line_;
    std::string text = RestOfLine();
    // Starts behind the '#'; blanks may follow it, as in "# define".
    size_t p = 1;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    size_t q = p;
    while (q < text.size() && std::isalpha(static_cast<unsigned char>(text[q]))) ++q;
    std::string name = text.substr(p, q - p);
    std::string arg = text.substr(q);
    // '\r' is trimmed as well, so scripts with CRLF line ends work.
    auto trim = [](std::string v) {
      size_t a = v.find_first_not_of(" \t\r"), b = v.find_last_not_of(" \t\r");
      return a == std::string::npos ? std::string() : v.substr(a, b - a + 1);
    };
    arg = trim(arg);
    if (name == "include") {
      // At least two characters are needed, or the size - 2 below would wrap around.
      if (arg.size() < 2 || (arg.front() != '"' && arg.front() != '<')) throw Failure(line, "#include needs a file name in quotes");
      std::string file = arg.substr(1, arg.size() - 2);
      std::string bytes;
      // The script itself is depth 0 and each include adds one. A file at depth 8 may still
      // include another, one at depth 9 may not, which also ends a file that includes itself.
      if (depth_ > 8) throw Failure(line, "#include nested too deeply");
      if (!loader_(file, &bytes)) throw Failure(line, "cannot read included file '" + file + "'");
      try {
        // The tokens are dropped: an included file contributes its #define names and nothing else,
        // so statements in it have no effect, though they must still split into tokens.
        Lexer(bytes, defines_, loader_, depth_ + 1).Run();
      } catch (const Failure& f) {
        throw Failure(line, "in '" + file + "' line " + std::to_string(f.line) + ": " + f.reason);
      }
    } else if (name == "define") {
      // For "#define IDD_MAIN 101" the key is "IDD_MAIN" and the value "101". Without a blank sp
      // is npos, and the whole argument is the key.
      size_t sp = arg.find_first_of(" \t");
      std::string key = trim(arg.substr(0, sp));
      std::string value = sp == std::string::npos ? "" : trim(arg.substr(sp));
      if (key.empty()) throw Failure(line, "#define needs a name");
      // A name without a value counts as 0 in expressions.
      if (value.empty()) {
        (*defines_)[key] = 0;
        return;
      }
      // The value is an expression over numbers and earlier names, evaluated
      // now: a later use costs one lookup however long the chain of names.
      Lexer inner(value, defines_, loader_, depth_ + 1, Directives::kRefused);
      std::vector<Token> tokens;
      try {
        tokens = inner.Run();
      } catch (const Failure& f) {
        throw Failure(line, "#define " + key + ": " + f.reason);
      }
      uint32_t v = 0;
      bool ok = false;
      std::string why;
      v = Evaluate(tokens, *defines_, &ok, &why);
      if (!ok) throw Failure(line, "#define " + key + ": " + why);
      (*defines_)[key] = v;
    } else if (name == "pragma" || name == "undef") {
      // Code-page and similar pragmas change nothing here: scripts are UTF-8.
    } else {
      // Conditional directives such as #ifdef end here too, so a header that uses them is refused
      // instead of having its branches merged.
      throw Failure(line, "unsupported directive '#" + name + "'");
    }
  }

  static uint32_t Evaluate(const std::vector<Token>& t, const std::map<std::string, uint32_t>& defines, bool* ok,
                           std::string* why) {
    uint32_t v = 0;
    bool negate = false;
    bool first = true;
    *ok = true;
    for (const Token& k : t) {
      // An empty token list leaves the loop at once and gives 0.
      if (k.kind == Tok::kEnd) break;
      if (k.kind == Tok::kPunct && (k.text == "(" || k.text == ")" || k.text == "|" || k.text == "+")) continue;
      if (k.kind == Tok::kPunct && k.text == "-") {
        negate = true;
        continue;
      }
      // A term is a number, a name defined earlier or a built-in one, in that order. Strings fail,
      // so #define TITLE "x" stops the parse, and so does a name that is defined further down.
      uint32_t term;
      if (k.kind == Tok::kNumber) term = k.number;
      else if (k.kind == Tok::kIdent && defines.count(k.text)) term = defines.at(k.text);
      else if (k.kind == Tok::kIdent && Constants().count(k.text)) term = Constants().at(k.text);
      else {
        *ok = false;
        *why = "cannot evaluate '" + k.text + "'";
        return 0;
      }
      // Negating in 64 bits and cutting back to 32 gives the wrapped value: 1 becomes 0xFFFFFFFF.
      if (negate) term = static_cast<uint32_t>(-static_cast<int64_t>(term));
      v = first ? term : (v | term);
      first = false;
      negate = false;
    }
    return v;
  }

  Token String() {
    int line = line_;
    ++i_;
    std::string out;
    for (;;) {
      // A string can't run over a line end. The line was saved at the opening quote, so the error
      // points there.
      if (i_ >= s_.size() || s_[i_] == '\n') throw Failure(line, "string is not closed");
      char c = s_[i_++];
      if (c == '"') {
        // A doubled quote stands for one, so "say ""hi""" reads as say "hi".
        if (i_ < s_.size() && s_[i_] == '"') {
          out += '"';
          ++i_;
          continue;
        }
        break;
      }
      // A lone backslash needs doubling: "c:\temp" would hold a tab, and "c:\dir" is refused
      // because \d is no known escape.
      if (c == '\\' && i_ < s_.size()) {
        char e = s_[i_++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'r': out += '\r'; break;
          case '\\': out += '\\'; break;
          case '"': out += '"'; break;
          case '0': out += '\0'; break;
          default: throw Failure(line, std::string("unknown escape '\\") + e + "' in string");
        }
        continue;
      }
      out += c;
    }
    return Token{Tok::kString, out, 0, line};
  }

  Token Number() {
    size_t start = i_;
    // There is no octal: a leading 0 changes nothing, so 010 is ten.
    int base = 10;
    if (s_.substr(i_, 2) == "0x" || s_.substr(i_, 2) == "0X") {
      base = 16;
      i_ += 2;
    }
    uint64_t v = 0;
    size_t digits = 0;
    // Takes hex digits even in a decimal number, so that "12AB" is reported as a bad digit and not
    // split into 12 and a name.
    while (i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s_[i_])));
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10;
      if (d >= base) throw Failure(line_, "bad digit in number '" + std::string(s_.substr(start, i_ - start + 1)) + "'");
      v = v * base + d;
      // Tested after each digit, so `v` fits 32 bits before the next multiplication and the 64-bit
      // product can't overflow.
      if (v > 0xFFFFFFFFull) throw Failure(line_, "number too large");
      ++i_;
      ++digits;
    }
    // Reached by "0x" with no digit behind it.
    if (digits == 0) throw Failure(line_, "bad number");
    while (i_ < s_.size() && (s_[i_] == 'L' || s_[i_] == 'l' || s_[i_] == 'U' || s_[i_] == 'u')) ++i_;
    return Token{Tok::kNumber, std::string(s_.substr(start, i_ - start)), static_cast<uint32_t>(v), line_};
  }

  std::string_view s_;
  size_t i_ = 0;
  int line_ = 1;
  std::map<std::string, uint32_t>* defines_;
  const FileLoader& loader_;
  int depth_;
  Directives directives_;
};

// Recursive-descent parser that looks one token ahead and writes straight into the resource set.
// The token list must end with kEnd. The defines and the loader are held by reference and must
// outlive the parser. The first error is thrown and nothing is skipped to carry on after it.
class Parser {
 public:
  Parser(std::vector<Token> tokens, const std::map<std::string, uint32_t>& defines, const FileLoader& loader,
         ResourceSet* out)
      : t_(std::move(tokens)), defines_(defines), loader_(loader), out_(out) {}

  void Run() {
    while (Peek().kind != Tok::kEnd) Statement();
  }
  // Moves the map out, so it is meant to be called once, after Run.
  std::map<UINT, std::string> TakeDialogNames() { return std::move(dialogNames_); }

 private:
  const Token& Peek() const { return t_[pos_]; }
  // Stays on kEnd instead of stepping past it, which keeps Peek valid however often this is
  // called. The reference stays good because the token list isn't changed after construction.
  const Token& Next() {
    const Token& k = t_[pos_];
    if (k.kind != Tok::kEnd) ++pos_;
    return k;
  }
  // Compares exactly, so keywords must be in capitals.
  bool IsWord(const char* w) const { return Peek().kind == Tok::kIdent && Peek().text == w; }
  bool IsPunct(const char* p) const { return Peek().kind == Tok::kPunct && Peek().text == p; }
  // Uses the line of the current token, so it has to be called before Next moves on. Code that has
  // already moved on throws Failure with a saved line.
  [[noreturn]] void Fail(const std::string& why) const { throw Failure(Peek().line, why); }
  std::string Describe(const Token& k) const {
    return k.kind == Tok::kEnd ? "the end of the file" : k.kind == Tok::kString ? "a string" : "'" + k.text + "'";
  }
  void Expect(const char* punct) {
    if (!IsPunct(punct)) Fail(std::string("expected '") + punct + "' but found " + Describe(Peek()));
    Next();
  }
  bool Optional(const char* punct) {
    if (!IsPunct(punct)) return false;
    Next();
    return true;
  }
  // The word and the brace are equal here and in AtEnd, so a block may open with one and close
  // with the other.
  void Begin() {
    if (IsWord("BEGIN") || IsPunct("{")) Next();
    else Fail("expected BEGIN but found " + Describe(Peek()));
  }
  bool AtEnd() const { return IsWord("END") || IsPunct("}"); }

  std::u16string String() {
    if (Peek().kind != Tok::kString) Fail("expected a string but found " + Describe(Peek()));
    return Utf8ToWide(Next().text);
  }

  // Counts the levels of NOT, "(" and "-" being read, so a hostile script
  // gets an error instead of exhausting the stack.
  class Nesting {
   public:
    // If this throws, the destructor doesn't run and the count stays raised, which doesn't matter
    // because the error ends the parse.
    explicit Nesting(Parser& p) : p_(p) {
      if (++p_.nesting_ > kMaxNesting) p_.Fail("expression nested more than " + std::to_string(kMaxNesting) + " levels deep");
    }
    ~Nesting() { --p_.nesting_; }

   private:
    Parser& p_;
  };
  static constexpr int kMaxNesting = 100;

  // Reads one operand. NOT and '-' call it again and so bind to the single operand after them:
  // "NOT A | B" clears A and sets B. Parentheses go back to Expression.
  Value Primary() {
    if (IsWord("NOT")) {
      Nesting level(*this);
      Next();
      Value v = Primary();
      // Moves the operand's bits from set to cleared, so they add nothing to the value itself.
      return Value{0, v.set};
    }
    if (IsPunct("(")) {
      Nesting level(*this);
      Next();
      Value v = Expression();
      Expect(")");
      return v;
    }
    if (IsPunct("-")) {
      Nesting level(*this);
      Next();
      Value v = Primary();
      return Value{static_cast<uint32_t>(-static_cast<int64_t>(v.set)), 0};
    }
    const Token& k = Peek();
    if (k.kind == Tok::kNumber) {
      Next();
      return Value{k.number, 0};
    }
    if (k.kind == Tok::kIdent) {
      // The script's names are tried before the built-in ones. Both are looked up only when used,
      // so an unknown name fails on the line where it is used.
      if (auto it = defines_.find(k.text); it != defines_.end()) {
        Next();
        return Value{it->second, 0};
      }
      if (auto it = Constants().find(k.text); it != Constants().end()) {
        Next();
        return Value{it->second, 0};
      }
      Fail("unknown name '" + k.text + "'");
    }
    Fail("expected a number or a name but found " + Describe(k));
  }

  Value Expression() {
    Value v = Primary();
    while (IsPunct("|") || IsPunct("+")) {
      Next();
      Value r = Primary();
      v.set |= r.set;
      v.cleared |= r.cleared;
    }
    return v;
  }

  // For places without a default to clear bits from: what follows NOT is dropped.
  uint32_t Number() {
    Value v = Expression();
    return v.set;
  }
  // "-5" arrives as 0xFFFFFFFB and comes out as -5 again.
  short Coordinate() { return static_cast<short>(static_cast<int32_t>(Number())); }

  WORD Id() {
    uint32_t v = Number();
    // -1 (IDC_STATIC in most scripts) and other small negative numbers are
    // the 16-bit values they wrap to.
    if (v >= 0xFFFF8000u) return static_cast<WORD>(v);
    // 40000 passes and 70000 fails. Of the wrapped values, -32768 (0xFFFF8000) has been accepted
    // above, while -32769 (0xFFFF7FFF) ends here.
    if (v > 0xFFFF) Fail("identifier " + std::to_string(v) + " is larger than 65535");
    return static_cast<WORD>(v);
  }

  // Reads one top-level statement. STRINGTABLE and LANGUAGE start with their keyword; the others
  // start with an identifier, so the number has to be read before the kind of resource is known.
  void Statement() {
    if (IsWord("STRINGTABLE")) {
      Next();
      while (!IsWord("BEGIN") && !IsPunct("{") && Peek().kind != Tok::kEnd) Next();  // memory options
      Begin();
      while (!AtEnd()) {
        // Without this test Number would fail here as well, but would report a missing number and
        // not the open table.
        if (Peek().kind == Tok::kEnd) Fail("STRINGTABLE is not closed with END");
        UINT id = Number();
        Optional(",");
        // Saved before String moves on, so a duplicate is reported at its own text.
        int line = Peek().line;
        std::u16string text = String();
        if (out_->strings.count(id) && seenStrings_.count(id)) throw Failure(line, "string " + std::to_string(id) + " is defined twice");
        // Kept for the whole script, so an identifier repeated in a second STRINGTABLE is caught
        // too.
        seenStrings_[id] = true;
        out_->strings[id] = text;
      }
      Next();
      return;
    }
    // The language is read to get past it and then dropped.
    if (IsWord("LANGUAGE")) {
      Next();
      Number();
      Expect(",");
      Number();
      return;
    }
    // Saved for errors found after the parser has moved on, such as an icon file that can't be
    // read.
    int line = Peek().line;
    const size_t start = pos_;
    UINT id = Number();
    if (IsWord("ICON")) {
      Next();
      Icon(id, line);
    } else if (IsWord("DIALOG") || IsWord("DIALOGEX")) {
      Next();
      // Two tokens since `start` means the identifier was a single token before the keyword.
      // "IDD_MAIN DIALOG" records the name; "100 DIALOG" has no name to record, and "(IDD_MAIN)
      // DIALOG" took four tokens.
      if (pos_ == start + 2 && t_[start].kind == Tok::kIdent) dialogNames_[id] = t_[start].text;
      Dialog(id, line);
    } else {
      Fail("expected ICON, DIALOG or DIALOGEX after resource " + std::to_string(id) + " but found " + Describe(Peek()));
    }
  }

  void Icon(UINT id, int line) {
    std::string file = WideToUtf8(String());
    std::string bytes, reason;
    if (!loader_(file, &bytes)) throw Failure(line, "cannot read icon file '" + file + "'");
    std::vector<IconImage> images;
    if (!DecodeIcon(bytes, &images, &reason)) throw Failure(line, "icon file '" + file + "': " + reason);
    // A repeated icon identifier replaces the earlier images.
    out_->icons[id] = std::move(images);
  }

  void Dialog(UINT id, int line) {
    if (out_->dialogs.count(id)) throw Failure(line, "dialog " + std::to_string(id) + " is defined twice");
    DialogTemplate d;
    // Stands when the header has no STYLE; a STYLE line replaces it instead of adding to it.
    d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    d.x = Coordinate();
    Expect(",");
    d.y = Coordinate();
    Expect(",");
    d.cx = Coordinate();
    Expect(",");
    d.cy = Coordinate();
    if (Optional(",")) Number();  // help id
    // The end of the file needs no test of its own: it matches no header word and fails in the
    // last branch.
    while (!IsWord("BEGIN") && !IsPunct("{")) {
      if (IsWord("STYLE")) {
        Next();
        Value v = Expression();
        d.style = v.set & ~v.cleared;
      } else if (IsWord("EXSTYLE")) {
        Next();
        d.exStyle = Number();
      } else if (IsWord("CAPTION")) {
        Next();
        d.caption = String();
      } else if (IsWord("FONT")) {
        Next();
        d.pointSize = static_cast<WORD>(Number());
        Expect(",");
        d.fontName = String();
        while (Optional(",")) Number();  // weight, italic, character set
        // A FONT line is enough by itself; the script doesn't have to name the flag in STYLE.
        d.style |= DS_SETFONT;
      } else if (IsWord("LANGUAGE")) {
        Next();
        Number();
        Expect(",");
        Number();
      } else {
        Fail("unexpected " + Describe(Peek()) + " in the header of dialog " + std::to_string(id));
      }
    }
    Begin();
    while (!AtEnd()) {
      if (Peek().kind == Tok::kEnd) Fail("dialog " + std::to_string(id) + " is not closed with END");
      d.items.push_back(Control());
    }
    Next();
    // Stored once END has been read, so a dialog that fails half-way isn't entered in the set.
    out_->dialogs[id] = std::move(d);
  }

  // Reads one control line. After the keyword come the text (or the icon's number), the
  // identifier, for CONTROL the class and style, then position and size, and last the optional
  // styles. The table gives the class and default style for each keyword, and `form` says which of
  // these parts the line has.
  DialogItemTemplate Control() {
    struct Kind {
      const char* word;
      const char16_t* cls;
      uint32_t style;
      enum Form { kText, kEdit, kIcon, kGeneric } form;
    };
    static const Kind kinds[] = {
        {"LTEXT", u"Static", SS_LEFT | WS_GROUP, Kind::kText},
        {"RTEXT", u"Static", SS_RIGHT | WS_GROUP, Kind::kText},
        {"CTEXT", u"Static", SS_CENTER | WS_GROUP, Kind::kText},
        {"PUSHBUTTON", u"Button", BS_PUSHBUTTON | WS_TABSTOP, Kind::kText},
        {"DEFPUSHBUTTON", u"Button", BS_DEFPUSHBUTTON | WS_TABSTOP, Kind::kText},
        {"CHECKBOX", u"Button", BS_CHECKBOX | WS_TABSTOP, Kind::kText},
        {"AUTOCHECKBOX", u"Button", BS_AUTOCHECKBOX | WS_TABSTOP, Kind::kText},
        {"RADIOBUTTON", u"Button", BS_RADIOBUTTON, Kind::kText},
        {"AUTORADIOBUTTON", u"Button", BS_AUTORADIOBUTTON, Kind::kText},
        {"GROUPBOX", u"Button", BS_GROUPBOX, Kind::kText},
        {"EDITTEXT", u"Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, Kind::kEdit},
        {"ICON", u"Static", SS_ICON, Kind::kIcon},
        {"CONTROL", nullptr, 0, Kind::kGeneric},
    };
    const Kind* kind = nullptr;
    for (const Kind& k : kinds)
      if (IsWord(k.word)) kind = &k;
    // A missing END shows up here when another statement follows, because its first token is then
    // taken for a control.
    if (kind == nullptr) Fail("unknown control " + Describe(Peek()));
    Next();
    DialogItemTemplate item;
    // Controls start as visible children; a script hides one with NOT WS_VISIBLE.
    uint32_t style = WS_CHILD | WS_VISIBLE | kind->style;
    if (kind->form == Kind::kText || kind->form == Kind::kGeneric) {
      item.text = String();
      Expect(",");
    } else if (kind->form == Kind::kIcon) {
      if (Peek().kind == Tok::kString) {
        item.text = String();
        if (!item.text.empty()) Fail("icons are named by number here, not by name");
      } else {
        // The number names an icon resource; the control's own identifier follows as the next
        // field.
        item.textResourceId = Id();
      }
      Expect(",");
    }
    item.id = Id();
    Expect(",");
    if (kind->form == Kind::kGeneric) {
      item.className = String();
      Expect(",");
      Value v = Expression();
      // With the default 0x50000000 (WS_CHILD | WS_VISIBLE), "NOT WS_VISIBLE | WS_TABSTOP" first
      // gives 0x50010000 and then, with the cleared bit 0x10000000 taken out, 0x40010000.
      style = (style | v.set) & ~v.cleared;
      Expect(",");
    } else {
      item.className = kind->cls;
    }
    item.x = Coordinate();
    Expect(",");
    item.y = Coordinate();
    // An icon may stop after its position. The size then keeps its initial value, and the style
    // has to be stored here because the end of the method isn't reached.
    if (kind->form == Kind::kIcon && !IsPunct(",")) {
      item.style = style;
      return item;
    }
    Expect(",");
    item.cx = Coordinate();
    Expect(",");
    item.cy = Coordinate();
    // CONTROL has given its style before the position, so a further value is the extended style.
    // For the other forms the first further value is the style and the second the extended style.
    if (kind->form == Kind::kGeneric) {
      if (Optional(",")) item.exStyle = Number();
    } else if (Optional(",")) {
      Value v = Expression();
      style = (style | v.set) & ~v.cleared;
      if (Optional(",")) item.exStyle = Number();
    }
    item.style = style;
    return item;
  }

  std::vector<Token> t_;
  size_t pos_ = 0;
  int nesting_ = 0;
  const std::map<std::string, uint32_t>& defines_;
  const FileLoader& loader_;
  ResourceSet* out_;
  std::map<UINT, bool> seenStrings_;
  std::map<UINT, std::string> dialogNames_;  // dialogs declared by a name
};

}  // namespace

bool ParseResourceScript(std::string_view text, const std::string& fileName, const FileLoader& loader,
                         ResourceSet* out, ParseError* error, ScriptSymbols* symbols) {
  std::map<std::string, uint32_t> defines;
  try {
    // The whole script is split into tokens before parsing starts. A statement can therefore use a
    // name that is defined below it, and if a name is defined twice, statements see the last
    // value.
    std::vector<Token> tokens = Lexer(text, &defines, loader, 0).Run();
    // Filled apart from `out`, so a failed parse leaves the caller's set as it was.
    ResourceSet set;
    Parser parser(std::move(tokens), defines, loader, &set);
    parser.Run();
    *out = std::move(set);
    // The parser refers to `defines` until Run is done, so the map is handed out only now, as a
    // copy.
    if (symbols != nullptr) *symbols = ScriptSymbols{defines, parser.TakeDialogNames()};
    return true;
  } catch (const Failure& f) {
    // The line belongs to `fileName` even for an error in a header, because the #include has put
    // its own line in place of the header's.
    if (error != nullptr) *error = ParseError{fileName, f.line, f.reason};
    return false;
  }
}

}  // namespace rc
