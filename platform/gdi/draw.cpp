// Brushes, colours, device contexts and the drawing operations.
#include <algorithm>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/gdi/objects.h"

using namespace gdi;

namespace {

// The classic grey scheme of the device.
const COLORREF kSysColors[] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),
    RGB(255, 255, 225)};
constexpr int kSysColorCount = sizeof(kSysColors) / sizeof(kSysColors[0]);

// The stock flag is set before the brush enters the table, because Remove refuses stock objects
// and DeleteObject on such a handle then returns FALSE. With `null` set, FillRect accepts the
// brush but paints nothing.
HBRUSH StockBrush(COLORREF color, bool null = false) {
  auto b = std::make_unique<Brush>(color);
  b->stock = true;
  b->null = null;
  return static_cast<HBRUSH>(Insert(std::move(b)));
}

// Draws one line of `color` (surface coordinates, clipped) and marks it.
void Line(DC& dc, int x0, int y0, int x1, int y1, COLORREF color, uint8_t mark) {
  Surface& s = *dc.surface;
  // Both ends are inclusive and the loops cover the whole box between the corners, so a one-pixel
  // line needs x0 == x1 or y0 == y1. Corners given in reverse order draw nothing.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Paint does no range check of its own, so a pixel outside the clip has to be dropped before
      // it.
      if (x < dc.clip.left || x >= dc.clip.right || y < dc.clip.top || y >= dc.clip.bottom) continue;
      // Paint replaces the marks of a pixel instead of adding to them, so where two lines meet,
      // the one drawn last decides the mark.
      s.Paint(x, y, color, mark);
    }
}

// Top-left and bottom-right colours of one edge ring.
void RingColors(UINT bits, bool outer, UINT flags, COLORREF* tl, COLORREF* br) {
  // Flat and mono win over raised and sunken: both corners get one colour, so the ring shows no
  // light direction.
  if (flags & (BF_FLAT | BF_MONO)) {
    *tl = *br = GetSysColor((flags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW);
    return;
  }
  // DrawEdge has masked `bits` to this ring and skipped it when none were left, so a ring without
  // its raised bit is a sunken one.
  bool raised = outer ? (bits & BDR_RAISEDOUTER) : (bits & BDR_RAISEDINNER);
  if (raised) {
    *tl = GetSysColor(outer ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT);
    *br = GetSysColor(outer ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
    // BF_SOFT changes just the top-left colour, and of one ring only: the outer one when raised,
    // the inner one when sunken.
    if ((flags & BF_SOFT) && outer) *tl = GetSysColor(COLOR_BTNHIGHLIGHT);
  } else {
    *tl = GetSysColor(outer ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
    *br = GetSysColor(outer ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT);
    if ((flags & BF_SOFT) && !outer) *tl = GetSysColor(COLOR_BTNSHADOW);
  }
}

// Expects surface coordinates and a caller that holds the surface's mutex. The background comes
// first, since clearing it wipes the character anchored there; the new one is put on top
// afterwards.
void DrawCharCell(DC& dc, int sx, int sy, char16_t ch) {
  Surface& s = *dc.surface;
  RECT cell{sx, sy, sx + GDI_CHAR_WIDTH, sy + GDI_CHAR_HEIGHT}, c;
  if (!IntersectRect(&c, &cell, &dc.clip)) return;
  if (dc.bkMode == OPAQUE) {
    // Fill also resets line marks and anchored characters in the covered part, so older text under
    // the cell disappears with its colour.
    s.Fill(c.left, c.top, c.right, c.bottom, dc.bkColor);
  } else {
    // In transparent mode the colours stay, but old characters and line marks under the cell must
    // still go, or they would show along with the new character.
    for (int y = c.top; y < c.bottom; ++y)
      for (int x = c.left; x < c.right; ++x) s.ClearMarks(x, y);
  }
  // The character shows only when its anchor is inside the clip.
  if (PtInRect(&dc.clip, POINT{sx, sy})) s.PutGlyph(sx, sy, Glyph{ch, dc.textColor});
}

// Strips '&' prefixes ("&&" stays one '&').
std::u16string StripPrefix(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Steps over the '&' so that the character after it is appended unseen by this test. "&File"
    // becomes "File", "A && B" becomes "A & B", and a lone '&' at the very end is dropped by the
    // next branch.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    else if (text[i] == u'&') continue;
    out += text[i];
  }
  return out;
}

// Splits text into display lines for a width in pixels. At least one line comes back, even for
// empty text, so DrawText measures that as one row high.
std::vector<std::u16string> BreakLines(const std::u16string& text, UINT format, int width) {
  std::vector<std::u16string> lines;
  if (format & DT_SINGLELINE) {
    std::u16string one;
    // CR and LF are replaced one by one, so "a\r\nb" becomes "a", two spaces and "b". Word
    // breaking is ignored in this mode.
    for (char16_t c : text) one += (c == u'\r' || c == u'\n') ? u' ' : c;
    lines.push_back(one);
    return lines;
  }
  // The minimum of 1 keeps the wrapping loop moving: with 0 characters per line the cut would fall
  // at 0 and the paragraph would never get shorter. A width of 50 with 6-pixel cells gives 8.
  size_t maxChars = std::max(1, width / GDI_CHAR_WIDTH);
  size_t start = 0;
  // The test is <= so that text ending in a newline yields a last empty line: "a\n" gives "a" and
  // "".
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    std::u16string para = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (!para.empty() && para.back() == u'\r') para.pop_back();
    if (!(format & DT_WORDBREAK) || para.size() <= maxChars) {
      lines.push_back(para);
    } else {
      while (para.size() > maxChars) {
        // The search starts at index maxChars, one past the last character that fits, because a
        // space there is a good break too. "hello world" with maxChars 5 cuts at 5 and gives
        // "hello" and "world".
        size_t cut = para.rfind(u' ', maxChars);
        // Without a space to break at, the word itself is split: "abcdefgh" with maxChars 5 gives
        // "abcde" and "fgh". A space at index 0 is no use either, as it would produce an empty
        // line.
        if (cut == std::u16string::npos || cut == 0) cut = maxChars;
        lines.push_back(para.substr(0, cut));
        // The spaces at the break belong to neither line, so the next one starts with a word.
        size_t next = cut;
        while (next < para.size() && para[next] == u' ') ++next;
        para = para.substr(next);
      }
      lines.push_back(para);
    }
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Text cut by the rectangle shows that it is: the last line that fits ends
// in "…" when characters of it, or further lines, would not show. A
// character shows when its cell starts inside the rectangle.
void EndWithEllipsis(std::vector<std::u16string>& lines, UINT format, const RECT& rect) {
  const int width = rect.right - rect.left;
  if (width <= 0 || lines.empty()) return;
  // Left-aligned text shows every character whose cell starts inside;
  // centred or right-aligned text must fit whole, or its start is lost.
  bool left = !(format & (DT_CENTER | DT_RIGHT));
  // Rounds up for left-aligned text and down otherwise. A width of 20 with 6-pixel cells gives (20
  // + 5) / 6 = 4 left-aligned, as cells start at 0, 6, 12 and 18, but 20 / 6 = 3 when centred.
  size_t fits = static_cast<size_t>(left ? (width + GDI_CHAR_WIDTH - 1) / GDI_CHAR_WIDTH : width / GDI_CHAR_WIDTH);
  // With no room for even the ellipsis the text is left as it is; this also keeps `fits - 1` below
  // from wrapping around.
  if (fits == 0) return;
  // Whole rows only, but at least one: a height of 30 with 13-pixel cells holds 2, and a height of
  // 8 still counts as 1.
  size_t rows = (format & DT_SINGLELINE) ? 1 : std::max<size_t>(1, (rect.bottom - rect.top) / GDI_CHAR_HEIGHT);
  bool cut = lines.size() > rows;
  if (cut) lines.resize(rows);
  std::u16string& last = lines.back();
  if (!cut && last.size() <= fits) return;
  // Frees one cell for the ellipsis: with room for 4, "abcdef" is cut to "abc" and ends up as 4
  // characters. A shorter last line, reached when rows were dropped, just gets the ellipsis
  // appended.
  if (last.size() >= fits) last.resize(fits - 1);
  last += u'\u2026';
}

}  // namespace

// An index out of range gives 0, which is also black, so callers cannot tell the two apart.
COLORREF GetSysColor(int index) { return index >= 0 && index < kSysColorCount ? kSysColors[index] : 0; }

HBRUSH GetSysColorBrush(int index) {
  // Built once, on the first call, and never freed, so an index keeps the same handle for the life
  // of the process and callers have nothing to release.
  static HBRUSH* brushes = [] {
    auto* b = new HBRUSH[kSysColorCount];
    for (int i = 0; i < kSysColorCount; ++i) b[i] = StockBrush(kSysColors[i]);
    return b;
  }();
  return index >= 0 && index < kSysColorCount ? brushes[index] : nullptr;
}

HGDIOBJ GetStockObject(int index) {
  static HBRUSH* stock = [] {
    // The stock constants themselves index this array, and the range test below takes NULL_BRUSH
    // as the last slot.
    auto* b = new HBRUSH[6];
    b[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255));
    b[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192));
    b[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128));
    b[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64));
    b[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0));
    b[NULL_BRUSH] = StockBrush(0, true);
    return b;
  }();
  if (index >= 0 && index <= NULL_BRUSH) return stock[index];
  // One font exists; its handle is a stable non-null token.
  if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) return reinterpret_cast<HGDIOBJ>(uintptr_t{0x1F00});
  return nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) { return static_cast<HBRUSH>(Insert(std::make_unique<Brush>(color))); }

BOOL DeleteObject(HGDIOBJ object) {
  // A bitmap in use by a memory DC cannot be deleted. Selecting another bitmap into that DC, or
  // deleting the DC, clears the flag first.
  if (Bitmap* b = FindBitmap(static_cast<HBITMAP>(object)); b != nullptr && b->selected) return FALSE;
  // Icons are released through DestroyIcon, not here.
  if (FindIcon(static_cast<HICON>(object)) != nullptr) return FALSE;
  // Remove hands back the owning pointer, and the object is freed when that temporary dies at the
  // end of this statement. Stock objects and unknown handles give null, hence FALSE.
  return Remove(object) != nullptr ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
  DC* dc = FindDC(h);
  if (dc == nullptr) return nullptr;
  // The kinds are tried in turn; Find compares the stored kind, so a handle cast to the wrong type
  // is simply not found. The DC keeps the handle and not the Brush, so PatBlt fails cleanly if the
  // brush is deleted while selected.
  if (Brush* b = FindBrush(static_cast<HBRUSH>(object)); b != nullptr) {
    HBRUSH old = dc->brush;
    dc->brush = static_cast<HBRUSH>(object);
    return old;
  }
  if (Bitmap* b = FindBitmap(static_cast<HBITMAP>(object)); b != nullptr) {
    // Bitmaps go into memory DCs only, and into one at a time. Selecting the bitmap that is
    // already current is refused as well.
    if (!dc->memory || b->selected) return nullptr;
    HBITMAP old = dc->bitmap;
    // Releasing the previous bitmap lets it be deleted or selected into another DC again.
    if (Bitmap* previous = FindBitmap(old)) previous->selected = false;
    b->selected = true;
    dc->bitmap = static_cast<HBITMAP>(object);
    dc->surface = b->surface;
    // The clip has to follow the surface: Line, SetPixel and DrawIconEx rely on it to keep their
    // pixels inside the picture.
    dc->clip = RECT{0, 0, b->surface->width(), b->surface->height()};
    return old;
  }
  if (object == GetStockObject(SYSTEM_FONT)) return object;
  return nullptr;
}

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<DC>();
  dc->memory = true;
  // A new memory DC holds a 1 x 1 bitmap until a real one is selected.
  auto bitmap = std::make_unique<Bitmap>(1, 1);
  // Marked as selected so that DeleteObject leaves it alone while this DC uses it.
  bitmap->selected = true;
  dc->surface = bitmap->surface;
  dc->clip = RECT{0, 0, 1, 1};
  // Remembered separately from the current bitmap, so DeleteDC can free it even after another one
  // has been selected.
  dc->bitmap = dc->initialBitmap = static_cast<HBITMAP>(Insert(std::move(bitmap)));
  dc->brush = GetSysColorBrush(COLOR_WINDOW);
  return static_cast<HDC>(Insert(std::move(dc)));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // At the upper limit, 16384 x 16384 makes 2^28 pixels, so a pixel index still fits the 32-bit
  // keys under which a surface stores its characters.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  return static_cast<HBITMAP>(Insert(std::make_unique<Bitmap>(width, height)));
}

BOOL DeleteDC(HDC h) {
  DC* dc = FindDC(h);
  if (dc == nullptr) return FALSE;
  if (dc->memory) {
    // The caller's bitmap is only released and lives on, while the initial one, created with the
    // DC, is removed with it. Both lookups find the same bitmap if no other was ever selected.
    if (Bitmap* b = FindBitmap(dc->bitmap)) b->selected = false;
    if (Bitmap* b = FindBitmap(dc->initialBitmap)) b->selected = false;
    Remove(dc->initialBitmap);
  }
  Remove(h);
  return TRUE;
}

COLORREF SetTextColor(HDC h, COLORREF c) {
  DC* dc = FindDC(h);
  if (dc == nullptr) return CLR_INVALID;
  // The swap stores the new colour and leaves the previous one in `c`, which is what the caller
  // gets back. SetBkColor and SetBkMode work the same way.
  std::swap(dc->textColor, c);
  return c;
}
COLORREF GetTextColor(HDC h) {
  DC* dc = FindDC(h);
  return dc != nullptr ? dc->textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC h, COLORREF c) {
  DC* dc = FindDC(h);
  if (dc == nullptr) return CLR_INVALID;
  std::swap(dc->bkColor, c);
  return c;
}
COLORREF GetBkColor(HDC h) {
  DC* dc = FindDC(h);
  return dc != nullptr ? dc->bkColor : CLR_INVALID;
}
int SetBkMode(HDC h, int mode) {
  DC* dc = FindDC(h);
  // 0 signals failure, and the DC keeps its mode when the requested one is unknown.
  if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  std::swap(dc->bkMode, mode);
  return mode;
}

int FillRect(HDC h, const RECT* rect, HBRUSH brush) {
  DC* dc = FindDC(h);
  Brush* b = FindBrush(brush);
  if (dc == nullptr || rect == nullptr || b == nullptr) return 0;
  // A null brush is a success that paints nothing, so the surface's generation does not move.
  if (b->null) return 1;
  std::lock_guard<std::recursive_mutex> lock(dc->surface->mutex);
  // ToSurface returns an empty rectangle when nothing lies inside the clip, and Fill ignores that.
  FillSurface(*dc->surface, ToSurface(*dc, *rect), b->color);
  dc->surface->Touch();
  return 1;
}

int FrameRect(HDC h, const RECT* rect, HBRUSH brush) {
  DC* dc = FindDC(h);
  Brush* b = FindBrush(brush);
  if (dc == nullptr || rect == nullptr || b == nullptr || IsRectEmpty(rect)) return 0;
  std::lock_guard<std::recursive_mutex> lock(dc->surface->mutex);
  int l = rect->left + dc->origin.x, t = rect->top + dc->origin.y;
  // Right and bottom are exclusive in a RECT but inclusive for Line, hence the - 1. A rectangle
  // 0,0,10,5 is framed on columns 0 and 9 and rows 0 and 4.
  int r = rect->right - 1 + dc->origin.x, btm = rect->bottom - 1 + dc->origin.y;
  Line(*dc, l, t, r, t, b->color, kLineHorizontal);
  Line(*dc, l, btm, r, btm, b->color, kLineHorizontal);
  // Drawn after the horizontal sides, so the four corners carry the vertical mark.
  Line(*dc, l, t, l, btm, b->color, kLineVertical);
  Line(*dc, r, t, r, btm, b->color, kLineVertical);
  dc->surface->Touch();
  return 1;
}

BOOL DrawEdge(HDC h, RECT* rect, UINT edge, UINT flags) {
  DC* dc = FindDC(h);
  if (dc == nullptr || rect == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(dc->surface->mutex);
  // Works on a copy in surface coordinates; the caller's rectangle changes only with BF_ADJUST.
  RECT r = *rect;
  OffsetRect(&r, dc->origin.x, dc->origin.y);
  for (int ring = 0; ring < 2; ++ring) {
    bool outer = ring == 0;
    UINT bits = edge & (outer ? BDR_OUTER : BDR_INNER);
    // A ring that is not asked for does not shrink `r` either, so an edge with inner bits only is
    // drawn right on the rectangle's border.
    if (bits == 0 || IsRectEmpty(&r)) continue;
    COLORREF tl, br;
    RingColors(bits, outer, flags, &tl, &br);
    // Only the outermost ring marks lines, so a cell display draws one frame.
    uint8_t h0 = outer ? kLineHorizontal : 0, v0 = outer ? kLineVertical : 0;
    if (flags & BF_TOP) Line(*dc, r.left, r.top, r.right - 1, r.top, tl, h0);
    if (flags & BF_LEFT) Line(*dc, r.left, r.top, r.left, r.bottom - 1, tl, v0);
    // Bottom and right come after top and left, so the top-right and bottom-left corners take the
    // darker or lighter `br` colour.
    if (flags & BF_BOTTOM) Line(*dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, br, h0);
    if (flags & BF_RIGHT) Line(*dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, br, v0);
    // Only the sides that were drawn move inwards. With all four sides and both rings, 0,0,10,10
    // ends as 2,2,8,8, which is what BF_MIDDLE fills and BF_ADJUST reports.
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  if (flags & BF_MIDDLE) {
    RECT inner;
    // Fill limits itself to the surface, not to the DC's clip, so the clip is applied here.
    if (IntersectRect(&inner, &r, &dc->clip)) FillSurface(*dc->surface, inner, GetSysColor(COLOR_BTNFACE));
  }
  if (flags & BF_ADJUST) {
    // Back from surface to logical coordinates before the caller sees the result.
    OffsetRect(&r, -dc->origin.x, -dc->origin.y);
    *rect = r;
  }
  dc->surface->Touch();
  return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* rect) {
  // A dotted frame has no cell form; it is drawn as a thin dark frame.
  DC* dc = FindDC(h);
  if (dc == nullptr || rect == nullptr) return FALSE;
  // FrameRect returns 0 for an empty rectangle, which becomes FALSE here.
  return FrameRect(h, rect, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))) ? TRUE : FALSE;
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF color) {
  DC* dc = FindDC(h);
  if (dc == nullptr) return CLR_INVALID;
  POINT p{x + dc->origin.x, y + dc->origin.y};
  // Paint needs a point inside the surface; a clipped pixel is reported as CLR_INVALID and leaves
  // the picture untouched.
  if (!PtInRect(&dc->clip, p)) return CLR_INVALID;
  std::lock_guard<std::recursive_mutex> lock(dc->surface->mutex);
  dc->surface->Paint(p.x, p.y, color);
  dc->surface->Touch();
  return color;
}

COLORREF GetPixel(HDC h, int x, int y) {
  DC* dc = FindDC(h);
  if (dc == nullptr) return CLR_INVALID;
  POINT p{x + dc->origin.x, y + dc->origin.y};
  if (!PtInRect(&dc->clip, p)) return CLR_INVALID;
  std::lock_guard<std::recursive_mutex> lock(dc->surface->mutex);
  return dc->surface->Color(p.x, p.y);
}

BOOL ExtTextOut(HDC h, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                const int*) {
  DC* dc = FindDC(h);
  if (dc == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(dc->surface->mutex);
  // A copy, so that clipping to `rect` lasts for this call only. It shares the surface with the
  // original, so drawing through it reaches the same pixels.
  DC clipped = *dc;
  if (rect != nullptr) {
    // Fills the rectangle with the background colour whatever the background mode is; that mode
    // governs only the cells behind the characters.
    if (options & 2 /* ETO_OPAQUE */) FillSurface(*dc->surface, ToSurface(*dc, *rect), dc->bkColor);
    // ToSurface has already intersected with the DC's clip, so this can narrow the clip but never
    // widen it.
    if (options & 4 /* ETO_CLIPPED */) clipped.clip = ToSurface(*dc, *rect);
  }
  for (UINT i = 0; text != nullptr && i < count; ++i)
    DrawCharCell(clipped, x + dc->origin.x + static_cast<int>(i) * GDI_CHAR_WIDTH, y + dc->origin.y, text[i]);
  dc->surface->Touch();
  return TRUE;
}

BOOL TextOut(HDC h, int x, int y, LPCWSTR text, int count) {
  // Cast to unsigned, a negative count would become a huge length.
  if (count < 0) return FALSE;
  return ExtTextOut(h, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

int DrawText(HDC h, LPCWSTR text, int count, RECT* rect, UINT format) {
  DC* dc = FindDC(h);
  if (dc == nullptr || rect == nullptr || text == nullptr) return 0;
  // A negative count means the text is null-terminated; otherwise exactly `count` characters are
  // read.
  std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(count));
  // Prefixes go before the line breaking, so widths count only characters that are shown.
  if (!(format & DT_NOPREFIX)) s = StripPrefix(s);
  auto lines = BreakLines(s, format, rect->right - rect->left);
  // Skipped when measuring, so DT_CALCRECT reports the size of the full text.
  if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT)) EndWithEllipsis(lines, format, *rect);
  int height = static_cast<int>(lines.size()) * GDI_CHAR_HEIGHT;
  if (format & DT_CALCRECT) {
    size_t widest = 0;
    for (auto& l : lines) widest = std::max(widest, l.size());
    // Measuring moves only the right and bottom sides and draws nothing: "abc" gives a width of 18
    // and a height of 13 with 6 x 13 cells.
    rect->right = rect->left + static_cast<LONG>(widest) * GDI_CHAR_WIDTH;
    rect->bottom = rect->top + height;
    return height;
  }
  int top = rect->top;
  // Vertical alignment applies to single-line text only. Between 0 and 30 a 13-pixel row starts at
  // (0 + 30 - 13) / 2 = 8.
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) top = (rect->top + rect->bottom - GDI_CHAR_HEIGHT) / 2;
  else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) top = rect->bottom - GDI_CHAR_HEIGHT;
  // 4 is the ETO_CLIPPED bit tested in ExtTextOut; with DT_NOCLIP just the DC's own clip remains.
  UINT options = (format & DT_NOCLIP) ? 0 : 4;
  for (size_t i = 0; i < lines.size(); ++i) {
    int width = static_cast<int>(lines[i].size()) * GDI_CHAR_WIDTH;
    int left = rect->left;
    // Each line is placed by its own width: "abcd", 24 pixels wide, starts at 18 between 0 and 60.
    // A line wider than the rectangle starts left of it.
    if (format & DT_CENTER) left = (rect->left + rect->right - width) / 2;
    else if (format & DT_RIGHT) left = rect->right - width;
    ExtTextOut(h, left, top + static_cast<int>(i) * GDI_CHAR_HEIGHT, options, rect, lines[i].c_str(),
               static_cast<UINT>(lines[i].size()), nullptr);
  }
  return height;
}

BOOL GetTextExtentPoint32(HDC h, LPCWSTR, int count, SIZE* size) {
  if (FindDC(h) == nullptr || size == nullptr || count < 0) return FALSE;
  // All cells have one width, so the text itself need not be read.
  size->cx = count * GDI_CHAR_WIDTH;
  size->cy = GDI_CHAR_HEIGHT;
  return TRUE;
}

BOOL GetTextMetrics(HDC h, TEXTMETRIC* m) {
  if (FindDC(h) == nullptr || m == nullptr) return FALSE;
  *m = TEXTMETRIC{GDI_CHAR_HEIGHT, 10, 3, 0, 0, GDI_CHAR_WIDTH, GDI_CHAR_WIDTH};
  return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  DC* d = FindDC(dest);
  if (d == nullptr) return FALSE;
  // Operations other than a plain copy use no source here; PatBlt accepts the few it knows and
  // returns FALSE for the rest.
  if (rop != SRCCOPY) return PatBlt(dest, x, y, width, height, rop);
  DC* s = FindDC(source);
  if (s == nullptr) return FALSE;
  // Clip to the destination, then to where the source has pixels (the
  // target keeps the rest), and copy through a snapshot of that area so an
  // overlapping copy within one surface comes out right, holding one
  // surface's lock at a time.
  RECT target = ToSurface(*d, RECT{x, y, x + width, y + height});
  // The offset from a destination surface pixel to its source pixel, both origins included.
  // Copying from sx 3 to x 10 with zero origins gives dx = -7, so target column 12 reads source
  // column 5.
  const int dx = sx + s->origin.x - (x + d->origin.x), dy = sy + s->origin.y - (y + d->origin.y);
  Surface snapshot(0, 0);
  {
    std::lock_guard<std::recursive_mutex> lock(s->surface->mutex);
    // The source surface's bounds expressed in destination coordinates, so both limits can be
    // intersected directly. No overlap counts as success with nothing to copy.
    RECT source{-dx, -dy, s->surface->width() - dx, s->surface->height() - dy};
    if (!IntersectRect(&target, &target, &source)) return TRUE;
    snapshot.Resize(target.right - target.left, target.bottom - target.top, 0);
    snapshot.CopyFrom(*s->surface, target.left + dx, target.top + dy, snapshot.width(), snapshot.height(), 0, 0);
  }
  std::lock_guard<std::recursive_mutex> lock(d->surface->mutex);
  // The source's lock is released by now. CopyFrom carries line marks and anchored characters
  // along with the colours, so text drawn off screen is still text after the copy.
  d->surface->CopyFrom(snapshot, 0, 0, snapshot.width(), snapshot.height(), target.left, target.top);
  d->surface->Touch();
  return TRUE;
}

BOOL PatBlt(HDC h, int x, int y, int width, int height, DWORD rop) {
  DC* dc = FindDC(h);
  if (dc == nullptr) return FALSE;
  // Just these three operations map to a brush; others leave it null and fail. FillRect then does
  // the clipping, locking and generation count.
  HBRUSH brush = rop == PATCOPY     ? dc->brush
                 : rop == BLACKNESS ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))
                 : rop == WHITENESS ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))
                                    : nullptr;
  if (brush == nullptr) return FALSE;
  RECT r{x, y, x + width, y + height};
  return FillRect(h, &r, brush) ? TRUE : FALSE;
}

HICON CreateIconFromPixels(int width, int height, const DWORD* argb) {
  if (width <= 0 || height <= 0 || argb == nullptr) return nullptr;
  auto icon = std::make_unique<Icon>();
  icon->width = width;
  icon->height = height;
  // Copies width * height pixels, which the caller must supply, so its array may go away
  // afterwards. Widening to size_t first keeps the product from overflowing int.
  icon->argb.assign(argb, argb + static_cast<size_t>(width) * height);
  return static_cast<HICON>(Insert(std::move(icon)));
}

BOOL DestroyIcon(HICON icon) {
  // The kind check keeps handles of other objects from being removed through this call.
  if (FindIcon(icon) == nullptr) return FALSE;
  Remove(icon);
  return TRUE;
}

BOOL GetIconSize(HICON h, SIZE* size) {
  Icon* icon = FindIcon(h);
  if (icon == nullptr || size == nullptr) return FALSE;
  *size = SIZE{icon->width, icon->height};
  return TRUE;
}

BOOL DrawIconEx(HDC h, int x, int y, HICON hi, int width, int height, UINT, HBRUSH, UINT) {
  DC* dc = FindDC(h);
  Icon* icon = FindIcon(hi);
  if (dc == nullptr || icon == nullptr) return FALSE;
  // Zero or less means the icon's own size, which is how DrawIcon calls this.
  if (width <= 0) width = icon->width;
  if (height <= 0) height = icon->height;
  std::lock_guard<std::recursive_mutex> lock(dc->surface->mutex);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      // Picks the nearest source pixel by integer scaling: a 32-pixel icon drawn 16 wide takes
      // column 5 * 32 / 16 = 10 for column 5. The result stays below the icon's size because `row`
      // and `col` stay below the target's.
      DWORD px = icon->argb[static_cast<size_t>(row * icon->height / height) * icon->width + col * icon->width / width];
      POINT p{x + col + dc->origin.x, y + row + dc->origin.y};
      // Alpha is all or nothing: 0 skips the pixel, and any other value paints it at full strength
      // without blending.
      if ((px >> 24) == 0 || !PtInRect(&dc->clip, p)) continue;
      // Icon pixels hold red in bits 16-23, while a COLORREF holds it in the low byte, so the
      // channels are taken apart and reassembled.
      dc->surface->Paint(p.x, p.y, RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF));
    }
  dc->surface->Touch();
  return TRUE;
}

BOOL DrawIcon(HDC h, int x, int y, HICON icon) { return DrawIconEx(h, x, y, icon, 0, 0, 0, nullptr, 0); }
