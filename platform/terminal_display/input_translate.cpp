/*
 * Turns one terminal event into a short list of window inputs, then hands that list to a sink.
 * TranslateTermEvent first drops events that the layout cannot take, then builds keys through
 * Press, characters as UTF-16 units and clicks as screen pixels. DeliverInput replays the list in
 * the order it was built, which matters because a modifier's press and release enclose the key
 * they belong to.
 */
#include "platform/terminal_display/input_translate.h"

namespace {

DisplayInput Key(UINT vk, bool down) {
  DisplayInput in;
  in.kind = DisplayInput::kKey;
  in.virtualKey = vk;
  in.down = down;
  return in;
}

DisplayInput Char(WCHAR ch) {
  DisplayInput in;
  in.kind = DisplayInput::kChar;
  in.ch = ch;
  return in;
}

// Zero means no counterpart, and TranslateTermEvent then sends nothing. Tab and BackTab share a
// code; the Shift that tells them apart is added by the caller.
UINT VirtualKeyFor(TermKey key) {
  switch (key) {
    case TermKey::Enter: return VK_RETURN;
    case TermKey::Tab: return VK_TAB;
    case TermKey::BackTab: return VK_TAB;
    case TermKey::Escape: return VK_ESCAPE;
    case TermKey::Backspace: return VK_BACK;
    case TermKey::Delete: return VK_DELETE;
    case TermKey::Insert: return VK_INSERT;
    case TermKey::Up: return VK_UP;
    case TermKey::Down: return VK_DOWN;
    case TermKey::Left: return VK_LEFT;
    case TermKey::Right: return VK_RIGHT;
    case TermKey::Home: return VK_HOME;
    case TermKey::End: return VK_END;
    case TermKey::PageUp: return VK_PRIOR;
    case TermKey::PageDown: return VK_NEXT;
    default: return 0;
  }
}

// A key press and release with its modifier keys held around it.
void Press(UINT vk, unsigned modifiers, std::vector<DisplayInput>& out) {
  // Modifiers are released in reverse order, so Ctrl+Shift+Home becomes Shift down, Ctrl down,
  // Home down, Home up, Ctrl up, Shift up. Alt is not sent.
  if (modifiers & kModShift) out.push_back(Key(VK_SHIFT, true));
  if (modifiers & kModCtrl) out.push_back(Key(VK_CONTROL, true));
  out.push_back(Key(vk, true));
  out.push_back(Key(vk, false));
  if (modifiers & kModCtrl) out.push_back(Key(VK_CONTROL, false));
  if (modifiers & kModShift) out.push_back(Key(VK_SHIFT, false));
}

}  // namespace

bool RefusedWhileTooSmall(const TermEvent& event, const ComposedScreen& layout) {
  if (layout.fits || event.key == TermKey::None || event.key == TermKey::Escape || event.key == TermKey::Interrupt)
    return false;
  // A mouse release is not refused, so one click counts once.
  return event.key != TermKey::Mouse || event.action == TermMouseAction::Press;
}

std::vector<DisplayInput> TranslateTermEvent(const TermEvent& event, const ComposedScreen& layout) {
  std::vector<DisplayInput> out;
  // Behind the notice that the terminal is too small nobody sees the
  // windows: only Escape reaches them.
  if (!layout.fits && event.key != TermKey::Escape) return out;
  switch (event.key) {
    case TermKey::None:
    case TermKey::Interrupt:
      break;
    case TermKey::Char:
      if (event.modifiers & (kModCtrl | kModAlt)) break;
      if (event.ch == U' ') {
        // Buttons and check boxes act on the space key; edits get its character.
        Press(VK_SPACE, 0, out);
      } else if (event.ch >= 0x10000 && event.ch <= 0x10FFFF) {
        // A UTF-16 surrogate pair, high half first: U+1F600 leaves 0xF600, whose top bits 0x3D
        // give 0xD83D and whose low ten bits 0x200 give 0xDE00.
        char32_t v = event.ch - 0x10000;
        out.push_back(Char(static_cast<WCHAR>(0xD800 + (v >> 10))));
        out.push_back(Char(static_cast<WCHAR>(0xDC00 + (v & 0x3FF))));
      } else if (event.ch >= 0x20 && event.ch != 0x7F && event.ch < 0x10000) {
        out.push_back(Char(static_cast<WCHAR>(event.ch)));
      }
      break;
    case TermKey::BackTab:
      Press(VK_TAB, kModShift, out);
      break;
    case TermKey::Mouse: {
      bool press = event.action == TermMouseAction::Press;
      if (!layout.fits || event.button != 0 || (!press && event.action != TermMouseAction::Release)) break;
      DisplayInput in;
      in.kind = DisplayInput::kMouse;
      in.down = press;
      // The mapping depends on the cell clicked, so both coordinates go through the one found for
      // that cell.
      const CellMapping& grid = layout.MappingAt(event.column, event.row);
      in.point = POINT{grid.PixelXAt(event.column), grid.PixelYAt(event.row)};
      out.push_back(in);
      break;
    }
    default:
      // Alt is masked off, so Alt+Up arrives as plain Up.
      if (UINT vk = VirtualKeyFor(event.key)) Press(vk, event.modifiers & (kModShift | kModCtrl), out);
      break;
  }
  return out;
}

void DeliverInput(const std::vector<DisplayInput>& inputs, display::InputSink& sink) {
  for (const auto& in : inputs) {
    switch (in.kind) {
      case DisplayInput::kKey: sink.Key(in.virtualKey, in.down); break;
      case DisplayInput::kChar: sink.Char(in.ch); break;
      case DisplayInput::kMouse: sink.Mouse(in.point, in.down); break;
    }
  }
}
