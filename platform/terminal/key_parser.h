// Decodes the bytes a terminal sends into key, text and mouse events.
//
// Pure: no reads and no clock of its own. The caller feeds the bytes it read
// and tells the parser when time passed without input, which is how a lone
// Escape is told apart from the start of an escape sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TermKey {
  None,
  Char,  // `ch` holds the character
  Enter,
  Tab,
  BackTab,  // Shift+Tab
  Escape,
  Backspace,
  Delete,
  Insert,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Interrupt,  // Ctrl+C
  Mouse,
};

enum TermModifier : unsigned { kModShift = 1, kModAlt = 2, kModCtrl = 4 };

enum class TermMouseAction { Press, Release, Move, WheelUp, WheelDown };

struct TermEvent {
  TermKey key = TermKey::None;
  char32_t ch = 0;
  unsigned modifiers = 0;
  // Mouse: zero-based cell column and row, button 0 left, 1 middle, 2 right.
  int column = 0;
  int row = 0;
  int button = 0;
  TermMouseAction action = TermMouseAction::Press;

  bool operator==(const TermEvent&) const = default;
};

class TermKeyParser {
 public:
  // How long an Escape may wait for the rest of a sequence.
  static constexpr int kEscapeTimeoutMs = 80;

  void Feed(std::string_view bytes, std::vector<TermEvent>& out);
  // `ms` milliseconds passed with no input: a pending lone Escape (or a
  // sequence cut short) is delivered once the time-out is reached.
  void TimePassed(int ms, std::vector<TermEvent>& out);
  // True when bytes wait for more input or for the time-out.
  bool HasPending() const { return !pending_.empty(); }

 private:
  // Tries to decode one event at the start of pending_. Returns the bytes
  // used, 0 when more bytes are needed.
  size_t DecodeOne(bool final, std::vector<TermEvent>& out);
  size_t DecodeEscape(bool final, std::vector<TermEvent>& out);
  size_t DecodeCsi(std::vector<TermEvent>& out);
  size_t DecodeSs3(std::vector<TermEvent>& out);
  size_t DecodeUtf8(bool final, std::vector<TermEvent>& out);
  void Drain(bool final, std::vector<TermEvent>& out);

  std::string pending_;
  int waitedMs_ = 0;
};
