// Single-line edit control: typing, selection, caret keys, clipboard, text
// limit, password masking, digits-only input and horizontal scrolling.
//
// The caret is shown as a highlighted character cell while the control has
// the focus, so a character display shows where typing goes. A password edit
// never puts its text on the clipboard (copy and cut do nothing). Not
// implemented: multi-line edits, undo, word-wise caret movement.
#include <algorithm>

#include "platform/controls/commctrl.h"
#include "platform/controls/control_util.h"

namespace {

using namespace controls;

// Keeps the selection, scroll position and mode flags of an edit window, while the text itself
// stays in the window and is fetched anew whenever it is needed. EditProc creates the state at
// WM_CREATE and turns messages into calls on the helpers. Typing, deleting, cutting and pasting
// all end in ReplaceSelection, which stores the new text, moves the caret and notifies the parent.
// selStart and selEnd are offsets into that text and may stand in either order, so code that needs
// a range sorts them first.
struct EditState {
  int limit = 30000;
  int selStart = 0;  // anchor
  int selEnd = 0;    // caret
  int scroll = 0;    // first visible character
  WCHAR passwordChar = 0;
  bool focused = false;
  bool modified = false;
  bool readOnly = false;
};

// Takes off 4 pixels for a border and 2 for the margins, then counts whole cells: with 6-pixel
// cells a bordered box 100 pixels wide shows 94 / 6 = 15. The floor of 1 keeps a tiny box from
// giving the scroll arithmetic a zero or negative count.
int VisibleChars(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  int inner = r.right - r.left - ((StyleOf(hwnd) & WS_BORDER) ? 4 : 0) - 2;
  return std::max(1, inner / GDI_CHAR_WIDTH);
}

std::u16string TextOf(HWND hwnd) { return InternalGetWindowText(hwnd).str(); }

// Scrolls just far enough to show the caret. With 15 visible cells, scroll 0 and the caret at 20,
// scroll becomes 20 - 15 + 1 = 6, which puts the caret in the last cell.
void KeepCaretVisible(HWND hwnd, EditState* s) {
  int visible = VisibleChars(hwnd);
  if (s->selEnd < s->scroll) s->scroll = s->selEnd;
  // One cell stays free after the text for the caret.
  if (s->selEnd >= s->scroll + visible) s->scroll = s->selEnd - visible + 1;
  s->scroll = std::max(0, s->scroll);
}

void SetSel(HWND hwnd, EditState* s, int start, int end) {
  int len = static_cast<int>(TextOf(hwnd).size());
  if (start < 0) {
    // -1 as start removes the selection, keeping the caret.
    s->selStart = s->selEnd;
  } else {
    // An end of -1 means the end of the text, so start 0 with end -1 selects everything. Start may
    // exceed end; the anchor then lies to the right of the caret.
    if (end < 0 || end > len) end = len;
    start = std::min(start, len);
    s->selStart = start;
    s->selEnd = end;
  }
  KeepCaretVisible(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Replaces the selection with `insert`; returns false when nothing could go in.
bool ReplaceSelection(HWND hwnd, EditState* s, std::u16string insert, bool notify) {
  std::u16string text = TextOf(hwnd);
  int a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
  DWORD style = StyleOf(hwnd);
  if (style & ES_UPPERCASE)
    for (auto& c : insert) c = ToUpperWide(c);
  if (style & ES_LOWERCASE)
    for (auto& c : insert) c = ToLowerWide(c);
  // Room is what the limit leaves once the selection is gone: limit 10, 8 characters and 3
  // selected give 10 - (8 - 3) = 5. It can be negative, because lowering the limit does not
  // shorten existing text, hence the max with 0 below.
  int room = s->limit - (static_cast<int>(text.size()) - (b - a));
  // Without automatic scrolling the text may not outgrow the box.
  if (!(style & ES_AUTOHSCROLL)) room = std::min(room, VisibleChars(hwnd) - 1 - (static_cast<int>(text.size()) - (b - a)));
  bool truncated = false;
  if (static_cast<int>(insert.size()) > room) {
    insert.resize(static_cast<size_t>(std::max(room, 0)));
    truncated = true;
    // Text the limit refuses rings like any other refused key.
    MessageBeep(0);
  }
  // With a selection the edit goes on even if nothing of the insert is left, so the selected text
  // is still deleted.
  if (insert.empty() && a == b) {
    if (truncated && notify) Notify(hwnd, EN_MAXTEXT);
    return false;
  }
  text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
  // Sending WM_SETTEXT here would make EditProc reset the caret and scroll and clear the modified
  // flag.
  InternalSetWindowText(hwnd, text.c_str());
  s->selStart = s->selEnd = a + static_cast<int>(insert.size());
  s->modified = true;
  KeepCaretVisible(hwnd, s);
  // Selection and scroll are settled before the parent is told, so a handler that sends EM_GETSEL
  // gets the new caret.
  if (notify) {
    if (truncated) Notify(hwnd, EN_MAXTEXT);
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
  }
  return true;
}

// WM_CUT deletes only when this returns true, so a refused copy also leaves the text alone.
bool CopySelection(HWND hwnd, EditState* s) {
  if (s->passwordChar != 0) return false;
  int a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
  if (a == b) return false;
  SetClipboardText(CString(TextOf(hwnd).substr(static_cast<size_t>(a), static_cast<size_t>(b - a))));
  return true;
}

void OnChar(HWND hwnd, EditState* s, WCHAR ch) {
  if (ch == 3) {  // Ctrl+C
    CopySelection(hwnd, s);
    return;
  }
  // Cut and paste go through their messages, where EditProc tests the read-only flag. All three
  // shortcuts come before the test below because copying is allowed in a read-only edit.
  if (ch == 0x18) {  // Ctrl+X
    SendMessage(hwnd, WM_CUT, 0, 0);
    return;
  }
  if (ch == 0x16) {  // Ctrl+V
    SendMessage(hwnd, WM_PASTE, 0, 0);
    return;
  }
  if (s->readOnly) return;
  if (ch == VK_BACK) {
    // With nothing selected, Backspace selects the character before the caret and deletes that:
    // caret 3 gives the range 2 to 3.
    if (s->selStart == s->selEnd) {
      if (s->selEnd == 0) return;
      s->selStart = s->selEnd - 1;
    }
    ReplaceSelection(hwnd, s, u"", true);
    return;
  }
  if (ch < 0x20) return;
  if ((StyleOf(hwnd) & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
    MessageBeep(0);
    return;
  }
  ReplaceSelection(hwnd, s, std::u16string(1, ch), true);
}

void OnKeyDown(HWND hwnd, EditState* s, UINT vk) {
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  int len = static_cast<int>(TextOf(hwnd).size());
  int caret = s->selEnd;
  switch (vk) {
    case VK_LEFT:
      // Without Shift, an arrow key collapses a selection to its edge rather than moving on: for 2
      // to 5, Left goes to 2 and Right to 5.
      if (!shift && s->selStart != s->selEnd) caret = std::min(s->selStart, s->selEnd);
      else caret = std::max(0, caret - 1);
      break;
    case VK_RIGHT:
      if (!shift && s->selStart != s->selEnd) caret = std::max(s->selStart, s->selEnd);
      else caret = std::min(len, caret + 1);
      break;
    case VK_HOME:
      caret = 0;
      break;
    case VK_END:
      caret = len;
      break;
    case VK_DELETE:
      if (shift) {
        SendMessage(hwnd, WM_CUT, 0, 0);
        return;
      }
      if (s->readOnly) return;
      if (s->selStart == s->selEnd) {
        if (caret >= len) return;
        s->selEnd = caret + 1;
      }
      ReplaceSelection(hwnd, s, u"", true);
      return;
    case VK_INSERT:
      if (control) CopySelection(hwnd, s);
      else if (shift) SendMessage(hwnd, WM_PASTE, 0, 0);
      return;
    default:
      return;
  }
  s->selEnd = caret;
  if (!shift) s->selStart = caret;
  KeepCaretVisible(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void Paint(HWND hwnd, EditState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  // The parent may set the DC's background colour while answering, so the brush has to be fetched
  // before GetBkColor.
  HBRUSH back = enabled && !s->readOnly ? ControlColors(hwnd, dc, WM_CTLCOLOREDIT) : GetSysColorBrush(COLOR_BTNFACE);
  COLORREF backColor = enabled && !s->readOnly ? GetBkColor(dc) : GetSysColor(COLOR_BTNFACE);
  FillRect(dc, &r, back);
  if (StyleOf(hwnd) & WS_BORDER) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  std::u16string text = TextOf(hwnd);
  if (s->passwordChar != 0) text.assign(text.size(), s->passwordChar);
  int visible = VisibleChars(hwnd);
  int x0 = r.left + 1, y = (r.top + r.bottom - GDI_CHAR_HEIGHT) / 2;
  int a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
  SetBkMode(dc, OPAQUE);
  for (int i = 0; i < visible; ++i) {
    int index = s->scroll + i;
    bool selected = s->focused && index >= a && index < b;
    bool caret = s->focused && a == b && index == s->selEnd;
    SetBkColor(dc, selected || caret ? GetSysColor(COLOR_HIGHLIGHT) : backColor);
    SetTextColor(dc, selected || caret ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                       : GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    WCHAR ch = index < static_cast<int>(text.size()) ? text[static_cast<size_t>(index)] : u' ';
    if (index >= static_cast<int>(text.size()) && !caret) continue;
    RECT cell{x0 + i * GDI_CHAR_WIDTH, r.top, x0 + (i + 1) * GDI_CHAR_WIDTH, r.bottom};
    ExtTextOut(dc, cell.left, y, 4 /* clipped to the inner area */, &r, &ch, 1, nullptr);
  }
  EndPaint(hwnd, &ps);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  EditState* s = StateOf<EditState>(hwnd);
  if (ManageState(hwnd, message, s)) {
    if (message == WM_CREATE) {
      DWORD style = StyleOf(hwnd);
      if (style & ES_PASSWORD) s->passwordChar = u'*';
      s->readOnly = (style & ES_READONLY) != 0;
    }
    return 0;
  }
  // No state exists before WM_CREATE or after WM_NCDESTROY, and messages such as WM_NCCREATE do
  // arrive then.
  if (s == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
      DefWindowProc(hwnd, message, wParam, lParam);
      // Old offsets could lie past the end of the new text, so they go back to 0.
      s->selStart = s->selEnd = s->scroll = 0;
      s->modified = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    case EM_LIMITTEXT:
      // 0 asks for the largest limit. Clamping before the cast keeps a huge wParam from turning
      // negative.
      s->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
      return 0;
    case EM_GETLIMITTEXT:
      return s->limit;
    case EM_SETSEL:
      SetSel(hwnd, s, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
      return 0;
    case EM_GETSEL: {
      int a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
      return MAKELONG(a, b);
    }
    case EM_REPLACESEL:
      // The read-only flag is not consulted, so a program can change text the user cannot; a null
      // lParam deletes the selection.
      ReplaceSelection(hwnd, s, lParam != 0 ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : u"", true);
      return 0;
    case EM_SETPASSWORDCHAR:
      s->passwordChar = static_cast<WCHAR>(wParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return s->passwordChar;
    case EM_SETREADONLY:
      s->readOnly = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return 0;
    case EM_CANUNDO:
    case EM_UNDO:
    case WM_UNDO:
      return 0;
    case WM_CHAR:
      OnChar(hwnd, s, static_cast<WCHAR>(wParam));
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_COPY:
      CopySelection(hwnd, s);
      return 0;
    case WM_CUT:
      if (!s->readOnly && CopySelection(hwnd, s)) ReplaceSelection(hwnd, s, u"", true);
      return 0;
    case WM_PASTE:
      if (!s->readOnly) {
        std::u16string clip = GetClipboardText().str();
        // Only the first line goes into a single-line edit.
        clip = clip.substr(0, clip.find_first_of(u"\r\n"));
        // One non-digit rejects the whole paste, but only the first line counts: "12", a line
        // break and "ab" still pastes 12.
        if (StyleOf(hwnd) & ES_NUMBER) {
          if (!std::all_of(clip.begin(), clip.end(), [](WCHAR c) { return c >= u'0' && c <= u'9'; })) {
            MessageBeep(0);
            return 0;
          }
        }
        ReplaceSelection(hwnd, s, clip, true);
      }
      return 0;
    case WM_CLEAR:
      if (!s->readOnly) ReplaceSelection(hwnd, s, u"", true);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      int x = static_cast<short>(LOWORD(lParam));
      // The 1 is the left margin Paint leaves. In a borderless box with scroll 6 and 6-pixel
      // cells, x = 20 gives 6 + 19 / 6 = 9.
      int index = s->scroll + std::max(0, (x - 1) / GDI_CHAR_WIDTH);
      int len = static_cast<int>(TextOf(hwnd).size());
      s->selStart = s->selEnd = std::min(index, len);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_SIZE:
      // A narrower box shows fewer cells and could leave the caret outside.
      KeepCaretVisible(hwnd, s);
      return 0;
  }
  return CommonControlMessage(hwnd, message, wParam, lParam, s, Paint);
}

}  // namespace

void RegisterEditClass() {
  RegisterControlClass(WC_EDIT, EditProc);
}
