// dlgtest on the terminals people use, as tmux emulates them: every TERM of
// the list, in a UTF-8 and in a C locale, with and without NO_COLOR. The
// first frame sends nothing the locale cannot show, and the focused control
// looks different from the same control without the focus.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal/cell_screen.h"
#include "tests/support/temp_state_dir.h"
#include "tests/support/tmux_screen.h"

namespace {

constexpr int kWaitMs = 10000;
const std::string kScript = std::string(QUINTARA_SOURCE_DIR) + "/resources/kalVNCCfg.rc";
const char kLabel[] = "Block remote input events";

// The video attributes and colours of one character, as SGR sequences set them.
struct Look {
  bool bold = false, dim = false, underline = false, reverse = false, blink = false;
  std::string fg, bg;

  bool operator==(const Look&) const = default;
  std::string Describe() const {
    return std::string(bold ? "bold " : "") + (dim ? "dim " : "") + (underline ? "underline " : "") +
           (reverse ? "reverse " : "") + (blink ? "blink " : "") + "fg=" + fg + " bg=" + bg;
  }
};

// Takes one colour out of an SGR parameter list: 38;5;n or 38;2;r;g;b.
std::string ExtendedColor(const std::vector<std::string>& p, size_t& i) {
  std::string out = p[i];
  size_t count = i + 1 < p.size() && p[i + 1] == "5" ? 2 : i + 1 < p.size() && p[i + 1] == "2" ? 4 : 0;
  for (size_t k = 0; k < count && i + 1 < p.size(); ++k) out += ";" + p[++i];
  return out;
}

void ApplySgr(const std::string& params, Look& look) {
  std::vector<std::string> p;
  size_t start = 0;
  for (;;) {
    size_t end = params.find_first_of(";:", start);
    p.push_back(params.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    int n = p[i].empty() ? 0 : std::stoi(p[i]);
    if (n == 0) look = Look();
    else if (n == 1) look.bold = true;
    else if (n == 2) look.dim = true;
    else if (n == 4) look.underline = true;
    else if (n == 5) look.blink = true;
    else if (n == 7) look.reverse = true;
    else if (n == 22) look.bold = look.dim = false;
    else if (n == 24) look.underline = false;
    else if (n == 25) look.blink = false;
    else if (n == 27) look.reverse = false;
    else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) look.fg = p[i];
    else if (n == 38) look.fg = ExtendedColor(p, i);
    else if (n == 39) look.fg.clear();
    else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) look.bg = p[i];
    else if (n == 48) look.bg = ExtendedColor(p, i);
    else if (n == 49) look.bg.clear();
  }
}

// The look of the character at (column, row) of a `capture-pane -e` text.
Look LookAt(const std::string& captured, int column, int row) {
  Look look;
  int r = 0, count = 0;
  for (size_t i = 0; i < captured.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      ++r;
      count = 0;
    } else if (c == 0x1b && i + 1 < captured.size() && captured[i + 1] == '[') {
      size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm') ApplySgr(captured.substr(i + 2, end - i - 2), look);
      i = end;
    } else if (c == 0x1b) {
      // A character set's designation (ESC ( 0) or another short sequence.
      i += i + 1 < captured.size() && (captured[i + 1] == '(' || captured[i + 1] == ')') ? 2 : 1;
    } else if (c < 0x20) {
      // Shifts into and out of the line-drawing set take no cell.
    } else if ((c & 0xC0) != 0x80) {  // a character starts
      if (r == row && count == column) return look;
      ++count;
    }
  }
  return Look();
}

// Where `needle` starts on the screen, in characters; false when it does not show.
bool Find(const std::string& screen, const std::string& needle, int* column, int* row) {
  int r = 0;
  size_t start = 0;
  for (;;) {
    size_t end = screen.find('\n', start);
    std::string line = screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = line.find(needle);
    if (at != std::string::npos) {
      *column = static_cast<int>(DecodeUtf8(line.substr(0, at)).size());
      *row = r;
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
    ++r;
  }
}

struct Kind {
  const char* term;
  const char* locale;
  bool noColor;
};

void PrintTo(const Kind& kind, std::ostream* out) {
  *out << "TERM=" << kind.term << " LC_ALL=" << kind.locale << (kind.noColor ? " NO_COLOR=1" : "");
}

std::string NameOf(const testing::TestParamInfo<Kind>& info) {
  std::string name = std::string(info.param.term) + "_" + info.param.locale + (info.param.noColor ? "_NO_COLOR" : "");
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::vector<Kind> AllKinds() {
  std::vector<Kind> kinds;
  for (const char* term : {"xterm-256color", "xterm", "screen", "tmux-256color", "linux", "vt220", "vt100"})
    for (const char* locale : {"C.UTF-8", "C"})
      for (bool noColor : {false, true}) kinds.push_back({term, locale, noColor});
  return kinds;
}

class TerminalKinds : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    std::string why;
    if (!TmuxScreen::Available(&why)) GTEST_SKIP() << why;
  }
  TempStateDir state_;
  TmuxScreen tmux_;
};

TEST_P(TerminalKinds, TheFirstFrameFitsTheLocaleAndTheFocusShows) {
  const Kind& kind = GetParam();
  // An empty NO_COLOR counts as unset; it also keeps the test's own out.
  // Set for the program itself: tmux gives its panes a TERM of its own.
  ASSERT_TRUE(tmux_.StartRecorded(86, 24, {"/usr/bin/env", std::string("TERM=") + kind.term,
                                           std::string("LC_ALL=") + kind.locale,
                                           std::string("NO_COLOR=") + (kind.noColor ? "1" : ""), DLGTEST_PATH,
                                           kScript, "30005"}));
  int column = -1, row = -1;
  ASSERT_TRUE(tmux_.WaitFor([&](const std::string& text) { return Find(text, kLabel, &column, &row) &&
                                                                  text.find("Cancel") != std::string::npos; },
                            kWaitMs))
      << tmux_.Text();

  // The recording lags the screen a little; the frame ends with the buttons.
  std::string sent;
  ASSERT_TRUE(tmux_.WaitFor([&](const std::string&) { return (sent = tmux_.Recorded()).find("Help") != std::string::npos; },
                            kWaitMs));
  if (std::string(kind.locale) == "C") {
    for (size_t i = 0; i < sent.size(); ++i)
      ASSERT_LT(static_cast<unsigned char>(sent[i]), 0x80u) << "byte " << i << " of the first frame";
  } else {
    EXPECT_EQ(DecodeUtf8(sent).find(U'\uFFFD'), std::u32string::npos) << "the first frame is not UTF-8";
  }

  // The focus starts on the first check box; three Tabs bring it to this one.
  const Look unfocused = LookAt(tmux_.TextWithAttributes(), column, row);
  tmux_.Keys({"Tab", "Tab", "Tab"});
  Look focused;
  bool differs = tmux_.WaitFor(
      [&](const std::string&) {
        focused = LookAt(tmux_.TextWithAttributes(), column, row);
        return !(focused == unfocused);
      },
      kWaitMs);
  EXPECT_TRUE(differs) << "the focused check box looks like an unfocused one: " << unfocused.Describe() << "\n"
                       << tmux_.TextWithAttributes();
  if (kind.noColor) {
    EXPECT_TRUE(focused.fg.empty() && focused.bg.empty()) << "colours despite NO_COLOR: " << focused.Describe();
  }
  tmux_.Keys({"Escape"});
  EXPECT_EQ(tmux_.WaitExit(kWaitMs), 2);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKinds, testing::ValuesIn(AllKinds()), NameOf);

}  // namespace
