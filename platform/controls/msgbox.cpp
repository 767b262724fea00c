// Message boxes: a modal dialog with an icon, the text and the buttons of the
// box type. The text control has id 0xFFFF and the icon id 20; the buttons'
// ids are the results they give.
#include <algorithm>
#include <vector>

#include "platform/controls/commctrl.h"

namespace {

constexpr WORD kTextId = 0xFFFF;
constexpr WORD kIconId = 20;
constexpr int kMargin = 12;        // pixels
constexpr int kButtonWidth = 60;   // pixels: ten character cells
constexpr int kButtonHeight = 26;  // pixels: two text rows
constexpr int kMaxTextWidth = 360;
// A character display may show each 6-pixel character in a cell of up to
// 6.5 pixels: a line of text then takes up to 13/12 of its drawn width, and
// the box leaves it that room so no word is cut.
int SqueezedWidth(int px) { return (px * 13 + 11) / 12; }

struct Button {
  int id;
  const char16_t* text;
};

std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
  }
  return {{IDOK, u"OK"}};
}

LPCWSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
  }
  return nullptr;
}

// Pixels to dialog units, rounding up so nothing shrinks.
short UnitsX(int px) { return static_cast<short>((px * 4 + DLU_CHAR_WIDTH - 1) / DLU_CHAR_WIDTH); }
short UnitsY(int px) { return static_cast<short>((px * 8 + DLU_CHAR_HEIGHT - 1) / DLU_CHAR_HEIGHT); }

struct BoxData {
  UINT type;
  std::vector<Button> buttons;
};

INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<BoxData*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      data = reinterpret_cast<BoxData*>(lParam);
      if (LPCWSTR icon = IconOf(data->type))
        SendDlgItemMessage(dialog, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, icon)), 0);
      size_t def = std::min<size_t>((data->type & MB_DEFMASK) >> 8, data->buttons.size() - 1);
      SetFocus(GetDlgItem(dialog, data->buttons[def].id));
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      bool known = std::any_of(data->buttons.begin(), data->buttons.end(), [&](const Button& b) { return b.id == id; });
      // Escape and the close box answer for a box whose only button is OK.
      if (!known && id == IDCANCEL && data->buttons.size() == 1) id = data->buttons[0].id, known = true;
      if (known) EndDialog(dialog, id);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  RegisterStandardControls();
  BoxData data{type, ButtonsOf(type)};
  std::u16string body = text != nullptr ? text : u"";
  // Measure the text as the static control will wrap it.
  HDC measure = CreateCompatibleDC(nullptr);
  bool icon = IconOf(type) != nullptr;
  int textLeft = kMargin + (icon ? 32 + kMargin : 0);
  // Lines no longer than the screen leaves room for, squeezed or not.
  int screenRoom = (GetSystemMetrics(SM_CXSCREEN) - 2 * GetSystemMetrics(SM_CXDLGFRAME)) * 12 / 13 - textLeft - kMargin -
                   GDI_CHAR_WIDTH;
  int wrapWidth = std::clamp(screenRoom, 20 * GDI_CHAR_WIDTH, kMaxTextWidth);
  RECT tr{0, 0, wrapWidth, 0};
  DrawText(measure, body.c_str(), static_cast<int>(body.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  DeleteDC(measure);
  int textWidth = std::max<int>(tr.right, GDI_CHAR_WIDTH);
  int textHeight = std::max<int>(tr.bottom, GDI_CHAR_HEIGHT);
  // Text and buttons start on whole character rows and columns of the box,
  // so a character display draws each button's frame once, on rows of its own.
  const int textTop = GDI_CHAR_HEIGHT;
  int contentBottom = textTop + std::max(textHeight, icon ? 32 : 0);
  int buttonTop = (contentBottom + kMargin + GDI_CHAR_HEIGHT - 1) / GDI_CHAR_HEIGHT * GDI_CHAR_HEIGHT;
  int buttonsWidth = static_cast<int>(data.buttons.size()) * (kButtonWidth + kMargin) - kMargin;
  int width = std::max(textLeft + SqueezedWidth(textWidth + GDI_CHAR_WIDTH) + kMargin, buttonsWidth + 2 * kMargin);
  int height = buttonTop + kButtonHeight + GDI_CHAR_HEIGHT;
  // A text too long for the screen: the box takes the screen's height and
  // its text scrolls (Tab to it, then the arrow and page keys).
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYDLGFRAME);
  bool scrolls = false;
  if (height > screenHeight && screenHeight > 4 * GDI_CHAR_HEIGHT + kButtonHeight) {
    int shown = (screenHeight - (height - textHeight)) / GDI_CHAR_HEIGHT * GDI_CHAR_HEIGHT;
    shown = std::max(shown, GDI_CHAR_HEIGHT);
    buttonTop -= textHeight - shown;
    height -= textHeight - shown;
    textHeight = shown;
    scrolls = true;
  }

  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.cx = UnitsX(width);
  t.cy = UnitsY(height);
  t.caption = caption != nullptr ? caption : u"Error";
  if (icon) {
    DialogItemTemplate i;
    i.style = WS_VISIBLE | SS_ICON;
    i.x = UnitsX(kMargin);
    i.y = UnitsY(textTop);
    i.cx = UnitsX(32);
    i.cy = UnitsY(32);
    i.id = kIconId;
    i.className = WC_STATIC;
    t.items.push_back(i);
  }
  DialogItemTemplate label;
  label.style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP | (scrolls ? WS_VSCROLL | WS_TABSTOP : 0);
  label.x = UnitsX(textLeft);
  label.y = UnitsY(textTop);
  label.cx = UnitsX(textWidth + GDI_CHAR_WIDTH);
  label.cy = UnitsY(textHeight);
  label.id = kTextId;
  label.className = WC_STATIC;
  label.text = body;
  t.items.push_back(label);
  int x = (width - buttonsWidth) / 2 / GDI_CHAR_WIDTH * GDI_CHAR_WIDTH;
  size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, data.buttons.size() - 1);
  for (size_t i = 0; i < data.buttons.size(); ++i) {
    DialogItemTemplate b;
    b.style = WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
    b.x = UnitsX(x);
    b.y = UnitsY(buttonTop);
    b.cx = UnitsX(kButtonWidth);
    b.cy = UnitsY(kButtonHeight);
    b.id = static_cast<WORD>(data.buttons[i].id);
    b.className = WC_BUTTON;
    b.text = data.buttons[i].text;
    t.items.push_back(b);
    x += kButtonWidth + kMargin;
  }
  INT_PTR result = DialogBoxIndirectParam(GetModuleHandle(nullptr), &t, owner, BoxProc, reinterpret_cast<LPARAM>(&data));
  return static_cast<int>(result);
}
