// GDI's object table: device contexts, brushes, bitmaps and icons behind
// opaque handles. Private to the GDI library.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"

namespace gdi {

struct Object {
  enum Kind { kDC, kBrush, kBitmap, kIcon } kind;
  bool stock = false;
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
};

struct Brush : Object {
  explicit Brush(COLORREF c) : Object(kBrush), color(c) {}
  COLORREF color;
  bool null = false;
};

struct Bitmap : Object {
  Bitmap(int w, int h) : Object(kBitmap), surface(std::make_shared<Surface>(w, h, RGB(0, 0, 0))) {}
  SurfacePtr surface;
  bool selected = false;
};

struct Icon : Object {
  Icon() : Object(kIcon) {}
  int width = 0, height = 0;
  std::vector<DWORD> argb;
};

struct DC : Object {
  DC() : Object(kDC) {}
  SurfacePtr surface;
  POINT origin{0, 0};
  RECT clip{0, 0, 0, 0};
  HWND window = nullptr;
  bool memory = false;
  HBITMAP bitmap = nullptr;     // selected into a memory DC
  HBITMAP initialBitmap = nullptr;
  HBRUSH brush = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
};

// The table lock guards the table only; a DC is used by one thread at a time.
void* Insert(std::unique_ptr<Object> object);
Object* Find(const void* handle, Object::Kind kind);
std::unique_ptr<Object> Remove(const void* handle);

inline DC* FindDC(HDC h) { return static_cast<DC*>(Find(h, Object::kDC)); }
inline Brush* FindBrush(HBRUSH h) { return static_cast<Brush*>(Find(h, Object::kBrush)); }
inline Bitmap* FindBitmap(HBITMAP h) { return static_cast<Bitmap*>(Find(h, Object::kBitmap)); }
inline Icon* FindIcon(HICON h) { return static_cast<Icon*>(Find(h, Object::kIcon)); }

// Fills a rectangle given in surface coordinates, already clipped.
void FillSurface(Surface& s, const RECT& r, COLORREF color);
// Logical rectangle -> surface rectangle clipped to the DC's clip.
RECT ToSurface(const DC& dc, const RECT& logical);

}  // namespace gdi
