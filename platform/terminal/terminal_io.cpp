#include "platform/terminal/terminal_io.h"

#include <atomic>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <cwchar>
#include <unordered_map>

#include "platform/terminal/narrow_cells.h"
#include "platform/terminal/term_colors.h"
#include "platform/terminal/terminal_restore.h"

// Last: curses defines many short macros (move, erase, timeout ...).
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

// Mouse button presses and releases, reported in the SGR form.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

// Set by the resize signal, which may run on any thread while the display
// thread waits; lock-free atomics keep that both signal-safe and race-free.
// The wake pipe makes a blocked poll() return.
std::atomic<int> g_resized{0};
std::atomic<int> g_wakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnResize(int) {
  int saved = errno;
  g_resized = 1;
  int fd = g_wakeWrite.load();
  if (fd >= 0) {
    char b = 'r';
    [[maybe_unused]] ssize_t n = write(fd, &b, 1);
  }
  errno = saved;
}

// After a suspend the terminal holds the shell's picture: redraw all, as
// after a resize (the size may well have changed meanwhile too).
void OnResumed() { OnResize(SIGCONT); }

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A terminfo string without its padding marks ("$<5>"), which only the
// library's own output routine knows how to honour.
std::string TerminfoString(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
}

// The terminal's line-drawing character (terminfo acsc) for a box-drawing
// one, 0 for none. Where the terminal has no line-drawing set the library
// falls back to ASCII + - |.
char LineDrawingLetter(char32_t ch) {
  switch (ch) {
    case U'─': return 'q';
    case U'│': return 'x';
    case U'┌': return 'l';
    case U'┐': return 'k';
    case U'└': return 'm';
    case U'┘': return 'j';
    case U'├': return 't';
    case U'┤': return 'u';
    case U'┬': return 'w';
    case U'┴': return 'v';
    case U'┼': return 'n';
  }
  return 0;
}

// What a non-UTF-8 locale shows for characters it may lack.
wchar_t NarrowReplacement(char32_t ch) {
  switch (ch) {
    case U'\u2026': return L'>';  // a cut text
    case U'\u2610': return L' ';  // check boxes: the brackets around come from NarrowCheckBoxes
    case U'\u2612': return L'X';
    case U'\u229F': return L'-';
    case U'\u25C9': return L'*';
    case U'\u25CB': return L' ';
    case U'\u29D7': return L'*';  // the busy mark's hourglass
  }
  return L'?';
}

// Whether the locale's character set holds `ch`, as one column.
bool LocaleCanShow(char32_t ch) {
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  return wcrtomb(buffer, static_cast<wchar_t>(ch), &state) != static_cast<size_t>(-1) &&
         wcwidth(static_cast<wchar_t>(ch)) == 1;
}

// What to send for a cell's character: one column wide, printable, and
// representable in the terminal's encoding. Box drawing outside UTF-8 goes
// through the line-drawing set (`*altCharset`).
wchar_t PrintableChar(char32_t ch, bool utf8, bool* altCharset) {
  *altCharset = false;
  if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return L' ';
  if (ch < 0x80) return static_cast<wchar_t>(ch);
  if (!utf8) {
    if (char letter = LineDrawingLetter(ch)) {
      *altCharset = true;
      return static_cast<wchar_t>(letter);
    }
    if (ch >= 0x2500 && ch <= 0x257F) return L'+';
    return LocaleCanShow(ch) ? static_cast<wchar_t>(ch) : NarrowReplacement(ch);
  }
  if (wcwidth(static_cast<wchar_t>(ch)) != 1) return L'?';
  return static_cast<wchar_t>(ch);
}

// Colours off by the user's wish: NO_COLOR set to anything but empty.
bool NoColorWanted() {
  const char* value = getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

// Perceived lightness, 0 to 255.
int Lightness(uint32_t rgb) {
  return (((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
}

}  // namespace

struct TerminalIo::State {
  SCREEN* screen = nullptr;
  int wakePipe[2] = {-1, -1};
  termios shellModes{};
  struct sigaction previousResize{};
  std::unordered_map<uint32_t, int> colorIndex;
  std::unordered_map<uint64_t, int> pairs;
  int cursorVisible = -1;
  int escapeWaitedMs = 0;
  std::string bell;  // what rings the bell (or flashes the screen)
};

std::unique_ptr<TerminalIo> TerminalIo::Open(std::string* error) {
  std::unique_ptr<TerminalIo> io(new TerminalIo());
  if (!io->Start(error)) return nullptr;
  return io;
}

TerminalIo::~TerminalIo() {
  Restore();
  // Closed only now: Wake() may still be called from another thread until
  // the owner is gone, and must not write into a reused descriptor.
  if (state_) {
    if (state_->wakePipe[0] >= 0) close(state_->wakePipe[0]);
    if (state_->wakePipe[1] >= 0) close(state_->wakePipe[1]);
  }
}

bool TerminalIo::Start(std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return fail("standard input and output are not a terminal");
  const char* term = getenv("TERM");
  if (term == nullptr || *term == '\0' || strcmp(term, "dumb") == 0)
    return fail("TERM does not name a terminal type that can show windows");

  state_ = std::make_unique<State>();
  tcgetattr(STDIN_FILENO, &state_->shellModes);

  // The user's locale decides the character set: UTF-8 drawing where it is
  // UTF-8, the terminal's line-drawing set and ASCII anywhere else.
  setlocale(LC_CTYPE, "");
  utf8_ = LocaleIsUtf8();

  if (pipe2(state_->wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return fail(std::string("cannot create a pipe: ") + strerror(errno));
  g_wakeWrite = state_->wakePipe[1];
  g_resized = 0;
  // Installed before the library starts so that it keeps ours.
  struct sigaction resize;
  memset(&resize, 0, sizeof resize);
  resize.sa_handler = OnResize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, &state_->previousResize);

  ArmTerminalRestore(STDIN_FILENO, state_->shellModes, "");
  SetTerminalSuspend(state_->shellModes, "", &OnResumed);
  state_->screen = newterm(nullptr, stdout, stdin);
  if (state_->screen == nullptr) {
    DisarmTerminalRestore();
    sigaction(SIGWINCH, &state_->previousResize, nullptr);
    g_wakeWrite = -1;
    return fail(std::string("the terminal type \"") + term + "\" is not known to this system");
  }
  set_term(state_->screen);
  active_ = true;
  cbreak();  // Ctrl+C stays a signal, which restores the terminal and ends the program
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  if (has_colors() && !NoColorWanted()) {
    start_color();
    use_default_colors();
    colorCount_ = COLORS;
  }
  attributes_ = termattrs();
  std::string restore;
  if (!TerminfoString("kmous").empty()) {
    mouse_ = true;
    WriteAllToFd(STDOUT_FILENO, kMouseOn, sizeof kMouseOn - 1);
    restore += kMouseOff;
  }
  restore += TerminfoString("sgr0") + TerminfoString("cnorm") + TerminfoString("rmcup");
  SetTerminalRestoreSequence(restore);
  state_->bell = TerminfoString("bel");
  if (state_->bell.empty()) state_->bell = TerminfoString("flash");
  termios programModes;
  tcgetattr(STDIN_FILENO, &programModes);
  SetTerminalSuspend(programModes, TerminfoString("smcup") + (mouse_ ? kMouseOn : ""), &OnResumed);
  ApplySize();
  return true;
}

void TerminalIo::Restore() {
  if (!active_) return;
  active_ = false;
  if (mouse_) WriteAllToFd(STDOUT_FILENO, kMouseOff, sizeof kMouseOff - 1);
  curs_set(1);
  endwin();
  delscreen(state_->screen);
  state_->screen = nullptr;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &state_->shellModes);
  DisarmTerminalRestore();
  sigaction(SIGWINCH, &state_->previousResize, nullptr);
  g_wakeWrite = -1;
}

void TerminalIo::ApplySize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col != COLS || size.ws_row != LINES)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  columns_ = COLS;
  rows_ = LINES;
  Invalidate();
}

void TerminalIo::Invalidate() {
  frontValid_ = false;
  if (state_) state_->cursorVisible = -1;
}

int TerminalIo::PaletteIndex(uint32_t rgb) {
  if (rgb == kDefaultColor) return -1;
  auto it = state_->colorIndex.find(rgb);
  if (it != state_->colorIndex.end()) return it->second;
  int i = NearestPaletteColor(rgb, colorCount_);
  state_->colorIndex.emplace(rgb, i);
  return i;
}

int TerminalIo::PairFor(uint32_t fg, uint32_t bg, bool* merged) {
  *merged = false;
  if (colorCount_ < 8 || (fg == kDefaultColor && bg == kDefaultColor)) return 0;
  int fgIndex = PaletteIndex(fg), bgIndex = PaletteIndex(bg);
  if (fgIndex == bgIndex && fgIndex >= 0) {
    // A small palette can give text the colour of its background (grey on
    // grey for disabled text): show it dimmed in black or white instead.
    int light = ((bg >> 16) & 0xFF) * 3 + ((bg >> 8) & 0xFF) * 6 + (bg & 0xFF) > 255 * 5;
    fgIndex = light ? 0 : 7;
    fg = light ? 0x000000 : 0xFFFFFF;
    *merged = true;
  }
  uint64_t key = (static_cast<uint64_t>(fg) << 32) | bg;
  auto it = state_->pairs.find(key);
  if (it != state_->pairs.end()) return it->second;
  int pair = alloc_pair(fgIndex, bgIndex);
  if (pair < 0) pair = 0;
  state_->pairs.emplace(key, pair);
  return pair;
}

static_assert(sizeof(attr_t) == sizeof(uint32_t));

uint32_t TerminalIo::MonochromeAttributes(const Cell& cell, bool text) const {
  // Without colours, what the colours told is shown with the attributes the
  // terminal has: a dark background (the highlight of the focus and of a
  // selection, an active caption, a progress bar's fill) in reverse video,
  // grey text (disabled controls) dimmed.
  attr_t attrs = A_NORMAL;
  if (cell.bg != kDefaultColor && Lightness(cell.bg) < 96) attrs |= A_REVERSE;
  if (text && cell.fg != kDefaultColor && cell.bg != kDefaultColor && Lightness(cell.fg) >= 96 &&
      Lightness(cell.fg) < 160 && Lightness(cell.bg) >= 160)
    attrs |= A_DIM;
  return attrs;
}

uint32_t TerminalIo::Offered(uint32_t wanted) const {
  attr_t out = wanted & attributes_;
  // Reverse video is the one that must show (the focus): standout, then
  // bold, where the terminal has no reverse.
  if ((wanted & A_REVERSE) && !(attributes_ & A_REVERSE))
    out |= (attributes_ & A_STANDOUT) ? A_STANDOUT : (attributes_ & A_BOLD) ? A_BOLD : (attributes_ & A_UNDERLINE);
  return out;
}

void TerminalIo::WriteCell(int column, int row, const Cell& cell) {
  bool altCharset = false;
  wchar_t text[2] = {PrintableChar(cell.ch, utf8_, &altCharset), 0};
  attr_t attrs = A_NORMAL;
  if (cell.attrs & kAttrBold) attrs |= A_BOLD;
  if (cell.attrs & kAttrDim) attrs |= A_DIM;
  if (cell.attrs & kAttrUnderline) attrs |= A_UNDERLINE;
  if (cell.attrs & kAttrReverse) attrs |= A_REVERSE;
  bool merged = false;
  int pair = PairFor(cell.fg, cell.bg, &merged);
  if (merged && text[0] != L' ') attrs |= A_DIM;
  if (colorCount_ < 8) attrs |= MonochromeAttributes(cell, text[0] != L' ' && !IsLineCharacter(cell.ch));
  attrs = Offered(attrs);
  if (altCharset) attrs |= A_ALTCHARSET;
  cchar_t cc;
  setcchar(&cc, text, attrs, 0, &pair);
  mvwadd_wch(stdscr, row, column, &cc);
}

void TerminalIo::Present(const CellScreen& screen, int cursorColumn, int cursorRow) {
  if (!active_) return;
  if (!frontValid_ || front_.columns() != screen.columns() || front_.rows() != screen.rows()) {
    // Unknown terminal content: a cell no screen holds makes every cell differ.
    front_.Resize(screen.columns(), screen.rows());
    front_.Clear(Cell{0xFFFFFFFFu, 0, 0, 0});
    werase(stdscr);
    clearok(curscr, TRUE);
    frontValid_ = true;
  }
  lastWrittenCells_ = 0;
  const std::vector<CellSpan> spans = DiffScreens(front_, screen);
  // The cursor hides while a frame is drawn, so it is never seen jumping
  // across the screen, and shows again at the focus.
  if (!spans.empty() && state_->cursorVisible == 1) {
    curs_set(0);
    state_->cursorVisible = 0;
  }
  for (const CellSpan& span : spans) {
    if (span.row >= rows_) continue;
    for (int c = span.column; c < span.column + span.count && c < columns_; ++c) {
      WriteCell(c, span.row, screen.at(c, span.row));
      ++lastWrittenCells_;
    }
  }
  front_ = screen;
  bool showCursor = cursorColumn >= 0 && cursorRow >= 0 && cursorColumn < columns_ && cursorRow < rows_;
  if (state_->cursorVisible != static_cast<int>(showCursor)) {
    curs_set(showCursor ? 1 : 0);
    state_->cursorVisible = showCursor;
  }
  leaveok(stdscr, showCursor ? FALSE : TRUE);
  if (showCursor) wmove(stdscr, cursorRow, cursorColumn);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalIo::Bell() {
  if (!active_) return;
  if (state_->bell.empty()) return;
  fflush(stdout);
  WriteAllToFd(STDOUT_FILENO, state_->bell.data(), state_->bell.size());
}

void TerminalIo::Wake() {
  if (!state_ || state_->wakePipe[1] < 0) return;
  char b = 'w';
  [[maybe_unused]] ssize_t n = write(state_->wakePipe[1], &b, 1);
}

TerminalIo::WaitResult TerminalIo::Wait(int timeoutMs, std::vector<TermEvent>& events) {
  if (!active_) return WaitResult::Closed;
  long long start = NowMs();
  bool woken = false;
  for (;;) {
    if (g_resized.exchange(0) != 0) {
      ApplySize();
      return WaitResult::Resized;
    }
    int wait = -1;
    if (timeoutMs >= 0) wait = static_cast<int>(std::max<long long>(0, start + timeoutMs - NowMs()));
    if (parser_.HasPending()) {
      int escapeLeft = std::max(0, TermKeyParser::kEscapeTimeoutMs - state_->escapeWaitedMs);
      wait = wait < 0 ? escapeLeft : std::min(wait, escapeLeft);
    }
    // Once input has ended only the wake-up pipe and resizes are awaited.
    pollfd fds[2] = {{inputClosed_ ? -1 : STDIN_FILENO, POLLIN, 0}, {state_->wakePipe[0], POLLIN, 0}};
    long long before = NowMs();
    int n = poll(fds, 2, wait);
    int elapsed = static_cast<int>(NowMs() - before);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Closed;
    }
    if (fds[1].revents & POLLIN) {
      char buffer[64];
      while (read(state_->wakePipe[0], buffer, sizeof buffer) > 0) {
      }
      woken = true;
    }
    if (fds[0].revents & POLLIN) {
      char buffer[256];
      ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        inputClosed_ = true;
        return WaitResult::Closed;
      }
      if (got > 0) {
        parser_.Feed(std::string_view(buffer, static_cast<size_t>(got)), events);
        state_->escapeWaitedMs = 0;
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      inputClosed_ = true;
      return WaitResult::Closed;
    } else if (parser_.HasPending()) {
      state_->escapeWaitedMs += elapsed;
      parser_.TimePassed(elapsed, events);
      if (!parser_.HasPending()) state_->escapeWaitedMs = 0;
    }
    if (!events.empty()) return WaitResult::Input;
    if (g_resized.load() != 0) continue;
    if (woken) return WaitResult::Woken;
    if (timeoutMs >= 0 && NowMs() - start >= timeoutMs) return WaitResult::TimedOut;
  }
}
