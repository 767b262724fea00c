/*
 * Turns terminal input bytes into events, using a buffer that outlives each call so that a
 * sequence may arrive in pieces. Feed and TimePassed both run Drain, which lets DecodeOne pick a
 * decoder by the first byte and erases the bytes it reports as used. A return of 0 means the event
 * is incomplete and nothing was added to the output; the bytes then stay for the next call. Once
 * the wait reaches its limit, `final` makes every path use at least one byte, so the buffer
 * empties.
 */
#include "platform/terminal/key_parser.h"

#include <algorithm>

namespace {

// Keeps the digit loop in DecodeCsi from overflowing: 65535 * 10 + 9 is far below the limit of a
// 32-bit int.
constexpr int kMaxParam = 0xFFFF;

TermEvent Key(TermKey key, unsigned modifiers = 0) {
  TermEvent e;
  e.key = key;
  e.modifiers = modifiers;
  return e;
}

TermEvent Char(char32_t ch, unsigned modifiers = 0) {
  TermEvent e;
  e.key = TermKey::Char;
  e.ch = ch;
  e.modifiers = modifiers;
  return e;
}

// xterm modifier parameter: 1 + (shift 1 | alt 2 | ctrl 4).
unsigned ModifiersFromParam(int param) { return param > 1 ? static_cast<unsigned>(param - 1) & 7u : 0u; }

TermKey KeyForFinal(char final) {
  switch (final) {
    case 'A': return TermKey::Up;
    case 'B': return TermKey::Down;
    case 'C': return TermKey::Right;
    case 'D': return TermKey::Left;
    case 'H': return TermKey::Home;
    case 'F': return TermKey::End;
    case 'Z': return TermKey::BackTab;
    case 'M': return TermKey::Enter;  // keypad Enter in application mode (SS3 M)
    default: return TermKey::None;
  }
}

TermKey KeyForTilde(int code) {
  switch (code) {
    case 1: case 7: return TermKey::Home;
    case 2: return TermKey::Insert;
    case 3: return TermKey::Delete;
    case 4: case 8: return TermKey::End;
    case 5: return TermKey::PageUp;
    case 6: return TermKey::PageDown;
    default: return TermKey::None;
  }
}

// Mouse report button byte: low bits button, 4/8/16 modifiers, 32 motion, 64 wheel.
TermEvent MouseEvent(int cb, int column, int row, bool released) {
  TermEvent e = Key(TermKey::Mouse);
  e.column = column;
  e.row = row;
  if (cb & 4) e.modifiers |= kModShift;
  if (cb & 8) e.modifiers |= kModAlt;
  if (cb & 16) e.modifiers |= kModCtrl;
  // Tested before the release flag because the low bits give the wheel's direction here, not a
  // button: 64 is up, 65 is down.
  if (cb & 64) {
    e.action = (cb & 1) ? TermMouseAction::WheelDown : TermMouseAction::WheelUp;
  } else if (released) {
    e.action = TermMouseAction::Release;
  } else {
    e.button = cb & 3;
    e.action = (cb & 32) ? TermMouseAction::Move : TermMouseAction::Press;
  }
  return e;
}

}  // namespace

void TermKeyParser::Feed(std::string_view bytes, std::vector<TermEvent>& out) {
  pending_.append(bytes);
  // New bytes restart the wait, so a sequence that trickles in is not cut while each gap stays
  // short.
  waitedMs_ = 0;
  Drain(false, out);
}

void TermKeyParser::TimePassed(int ms, std::vector<TermEvent>& out) {
  if (pending_.empty()) return;
  waitedMs_ += ms;
  if (waitedMs_ >= kEscapeTimeoutMs) {
    Drain(true, out);
    waitedMs_ = 0;
  }
}

void TermKeyParser::Drain(bool final, std::vector<TermEvent>& out) {
  while (!pending_.empty()) {
    size_t used = DecodeOne(final, out);
    if (used == 0) return;
    pending_.erase(0, used);
  }
}

size_t TermKeyParser::DecodeOne(bool final, std::vector<TermEvent>& out) {
  unsigned char b = static_cast<unsigned char>(pending_[0]);
  switch (b) {
    case 0x1B: return DecodeEscape(final, out);
    case '\r':
    case '\n':
      out.push_back(Key(TermKey::Enter));
      return 1;
    case '\t':
      out.push_back(Key(TermKey::Tab));
      return 1;
    case 0x7F:
    case 0x08:
      out.push_back(Key(TermKey::Backspace));
      return 1;
    case 0x03:
      out.push_back(Key(TermKey::Interrupt));
      return 1;
    default:
      break;
  }
  if (b < 0x20) {
    // Other control keys: Ctrl plus the letter.
    out.push_back(Char(static_cast<char32_t>('a' + b - 1), kModCtrl));
    return 1;
  }
  return DecodeUtf8(final, out);
}

size_t TermKeyParser::DecodeEscape(bool final, std::vector<TermEvent>& out) {
  if (pending_.size() == 1) {
    if (!final) return 0;
    out.push_back(Key(TermKey::Escape));
    return 1;
  }
  char next = pending_[1];
  if (next == '[') {
    size_t used = DecodeCsi(out);
    if (used == 0 && final) {
      // A sequence that never completed: give the Escape, re-read the rest.
      out.push_back(Key(TermKey::Escape));
      return 1;
    }
    return used;
  }
  if (next == 'O') {
    size_t used = DecodeSs3(out);
    if (used == 0 && final) {
      // DecodeSs3 returns 0 only below three bytes, so ESC and O are all there is and both are
      // used.
      out.push_back(Char(U'o', kModAlt));
      return 2;
    }
    return used;
  }
  if (next == 0x1B) {
    // Only the first ESC is used; the second may open a sequence, so ESC ESC [ A gives Escape and
    // then Up.
    out.push_back(Key(TermKey::Escape));
    return 1;
  }
  // Alt + key: decode the key alone and mark it.
  std::vector<TermEvent> inner;
  std::string saved = pending_;
  // DecodeOne reads from the front of pending_, so the ESC is taken off for the call and put back
  // afterwards: Drain does the erasing, and an incomplete key must keep its ESC. For ESC x the
  // inner call uses 1 byte and 2 are returned.
  pending_.erase(0, 1);
  size_t used = DecodeOne(final, inner);
  pending_ = saved;
  if (used == 0) return 0;
  for (auto& e : inner) {
    e.modifiers |= kModAlt;
    out.push_back(e);
  }
  return used + 1;
}

size_t TermKeyParser::DecodeSs3(std::vector<TermEvent>& out) {
  if (pending_.size() < 3) return 0;
  // An unknown final byte is still used up, so that its letter is not taken for typed text.
  TermKey key = KeyForFinal(pending_[2]);
  if (key != TermKey::None) out.push_back(Key(key));
  return 3;
}

size_t TermKeyParser::DecodeCsi(std::vector<TermEvent>& out) {
  // X10 mouse: ESC [ M cb cx cy (each offset by 32).
  if (pending_.size() >= 3 && pending_[2] == 'M') {
    if (pending_.size() < 6) return 0;
    int cb = static_cast<unsigned char>(pending_[3]) - 32;
    // X10 reports a release as button 3 and cannot say which button it was.
    bool released = (cb & 64) == 0 && (cb & 3) == 3;
    // Coordinates are one-based on top of the offset, hence 33: a byte of 33 is column 0.
    out.push_back(MouseEvent(cb, static_cast<unsigned char>(pending_[4]) - 33,
                             static_cast<unsigned char>(pending_[5]) - 33, released));
    return 6;
  }
  // Parameters, then a final byte in 0x40..0x7E.
  size_t i = 2;
  bool sgrMouse = i < pending_.size() && pending_[i] == '<';
  if (sgrMouse) ++i;
  // Starts with one zero so that params[0] exists even for ESC [ A; ESC [ 1 ; 5 A gives 1 and 5,
  // and the 5 becomes Ctrl.
  std::vector<int> params(1, 0);
  for (; i < pending_.size(); ++i) {
    // Where char is signed, bytes from 0x80 up are negative and meet the c < 0x20 test below;
    // where it is unsigned, c > 0x7E catches them.
    char c = pending_[i];
    if (c >= '0' && c <= '9') {
      // No real parameter comes near the cap; a longer run of digits stays at it.
      params.back() = std::min(params.back() * 10 + (c - '0'), kMaxParam);
    } else if (c == ';') {
      params.push_back(0);
    } else if (c >= 0x40 && c <= 0x7E) {
      break;
    } else if (c < 0x20 || c > 0x7E) {
      // Not a sequence after all: drop the introducer.
      out.push_back(Key(TermKey::Escape));
      return 1;
    }
    if (i > 64) {
      return i;  // runaway sequence: discard what was read
    }
  }
  if (i >= pending_.size()) return 0;
  char final = pending_[i];
  size_t used = i + 1;
  if (sgrMouse) {
    if ((final != 'M' && final != 'm') || params.size() < 3) return used;
    // SGR coordinates are one-based: ESC [ < 0 ; 10 ; 5 M is a left press at column 9, row 4.
    out.push_back(MouseEvent(params[0], params[1] - 1, params[2] - 1, final == 'm'));
    return used;
  }
  if (final == '~') {
    TermKey key = KeyForTilde(params[0]);
    if (key != TermKey::None) out.push_back(Key(key, params.size() > 1 ? ModifiersFromParam(params[1]) : 0));
    return used;
  }
  TermKey key = KeyForFinal(final);
  if (key != TermKey::None) {
    unsigned mods = params.size() > 1 ? ModifiersFromParam(params[1]) : 0;
    // BackTab already means Shift+Tab, so dropping the modifiers makes both spellings give the
    // same event.
    if (key == TermKey::BackTab) mods = 0;
    out.push_back(Key(key, mods));
  }
  return used;  // unknown sequences are swallowed whole
}

size_t TermKeyParser::DecodeUtf8(bool final, std::vector<TermEvent>& out) {
  unsigned char b = static_cast<unsigned char>(pending_[0]);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) {
    out.push_back(Char(U'\uFFFD'));
    return 1;
  }
  if (pending_.size() < static_cast<size_t>(extra) + 1) {
    if (!final) return 0;
    out.push_back(Char(U'\uFFFD'));
    return 1;
  }
  char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    unsigned char c = static_cast<unsigned char>(pending_[k]);
    if ((c & 0xC0) != 0x80) {
      out.push_back(Char(U'\uFFFD'));
      // Stops before the bad byte so that it is decoded next: E2 82 41 gives U+FFFD and then A.
      return static_cast<size_t>(k);
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  out.push_back(Char(cp));
  return static_cast<size_t>(extra) + 1;
}
