/*
 * Keeps the GDI objects of the process in one table keyed by handle, and supplies the rectangle
 * arithmetic that drawing clips with. Insert takes ownership and returns a new handle, Find lends
 * a pointer if handle and kind match, and Remove gives ownership back unless the object is stock.
 * The mutex covers the table access alone, so a pointer from Find is good only until its handle is
 * removed. CreateSurfaceDC cuts a DC's clip to its surface, and ToSurface later applies origin and
 * clip to logical rectangles.
 */
#include "platform/gdi/objects.h"

#include <algorithm>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"

namespace gdi {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects;
  uintptr_t next = 0x20000;
};

// Never destroyed: windows may still be painted during static destruction.
Table& T() {
  static Table* t = new Table;
  return *t;
}

}  // namespace

void* Insert(std::unique_ptr<Object> object) {
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t h = t.next;
  // The counter only rises (0x20000, 0x20004, ...), so a handle is not reused and a stale one
  // finds nothing instead of another object.
  t.next += 4;
  t.objects.emplace(h, std::move(object));
  return reinterpret_cast<void*>(h);
}

Object* Find(const void* handle, Object::Kind kind) {
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  // The kind check is what makes the static_casts in FindDC, FindBrush, FindBitmap and FindIcon
  // valid.
  if (it == t.objects.end() || it->second->kind != kind) return nullptr;
  return it->second.get();
}

std::unique_ptr<Object> Remove(const void* handle) {
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end() || it->second->stock) return nullptr;
  // Moved out before the erase, so the object is destroyed by the caller and not while the table
  // is locked.
  auto object = std::move(it->second);
  t.objects.erase(it);
  return object;
}

void FillSurface(Surface& s, const RECT& r, COLORREF color) {
  s.Fill(r.left, r.top, r.right, r.bottom, color);
}

RECT ToSurface(const DC& dc, const RECT& logical) {
  RECT r{logical.left + dc.origin.x, logical.top + dc.origin.y, logical.right + dc.origin.x,
         logical.bottom + dc.origin.y};
  RECT out;
  if (!IntersectRect(&out, &r, &dc.clip)) SetRectEmpty(&out);
  return out;
}

HDC CreateSurfaceDC(SurfacePtr surface, POINT origin, RECT clip, HWND window) {
  auto dc = std::make_unique<DC>();
  // The size must be read before the move below empties `surface`.
  RECT bounds{0, 0, surface->width(), surface->height()};
  if (!IntersectRect(&dc->clip, &clip, &bounds)) SetRectEmpty(&dc->clip);
  dc->surface = std::move(surface);
  dc->origin = origin;
  dc->window = window;
  dc->brush = GetSysColorBrush(COLOR_WINDOW);
  return static_cast<HDC>(Insert(std::move(dc)));
}

HWND WindowFromDCHandle(HDC h) {
  DC* dc = FindDC(h);
  return dc != nullptr ? dc->window : nullptr;
}

bool IconPixels(HICON h, int* width, int* height, const DWORD** argb) {
  Icon* icon = FindIcon(h);
  if (icon == nullptr) return false;
  *width = icon->width;
  *height = icon->height;
  *argb = icon->argb.data();
  return true;
}

}  // namespace gdi

// ---- rectangles ----

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (r == nullptr) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(RECT* d, const RECT* s) {
  if (d == nullptr || s == nullptr) return FALSE;
  *d = *s;
  return TRUE;
}
// A null pointer counts as empty, and so do reversed sides.
BOOL IsRectEmpty(const RECT* r) { return r == nullptr || r->right <= r->left || r->bottom <= r->top; }
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (r == nullptr) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (r == nullptr) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b) {
  if (d == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Built in a local, so `d` may be the same rectangle as `a` or `b`; BitBlt relies on that.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(RECT* d, const RECT* a, const RECT* b) {
  if (d == nullptr || a == nullptr || b == nullptr) return FALSE;
  // An empty rectangle does not stretch the union. If both are empty, `d` receives a copy of `b`
  // and the result is FALSE.
  if (IsRectEmpty(a)) return CopyRect(d, b) && !IsRectEmpty(b);
  if (IsRectEmpty(b)) return CopyRect(d, a);
  *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom)};
  return TRUE;
}
BOOL PtInRect(const RECT* r, POINT p) {
  // Left and top are inside, right and bottom are not: 0 to 10 holds 9 but not 10.
  return r != nullptr && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}
