// Invalidation, WM_PAINT generation, device contexts of windows and the
// frame and caption of top-level windows.
#include <algorithm>

#include "platform/gdi/gdi_internal.h"
#include "platform/windows/queue.h"
#include "platform/windows/wm_internal.h"

namespace wm {
namespace {

void MarkDirty(const WndPtr& w, bool erase) {
  w->needPaint = true;
  if (erase) {
    w->needErase = true;
    // The parent's background paints over its children, so they repaint too.
    for (HWND c : w->children)
      if (WndPtr cw = Get(c)) MarkDirty(cw, true);
  }
}

// Labels and frames (static controls, group boxes) lie beneath the other
// controls: a template may place a button over the empty end of a label,
// and the button must still show whole and take its clicks as any other.
bool Beneath(const Wnd& w) {
  if (w.cls == nullptr) return false;
  CString name(w.cls->name.c_str());
  if (name.CompareNoCase(u"Static") == 0) return true;
  return name.CompareNoCase(u"Button") == 0 && (w.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// Whether sibling `s` (at `sIndex` in the z-order, top first) paints over
// `w` (at `wIndex`).
bool PaintsOver(const Wnd& s, size_t sIndex, const Wnd& w, size_t wIndex) {
  if (Beneath(s) != Beneath(w)) return Beneath(w);
  return sIndex < wIndex;
}

HWND FindDirty(const WndPtr& w) {
  if (!w->visibleFlag() || w->destroying) return nullptr;
  if (w->needPaint) return w->handle;
  // Labels and frames first, then the others; each from the bottom of the
  // z-order, so the top-most sibling paints last.
  for (bool beneath : {true, false})
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
      if (WndPtr c = Get(*it))
        if (Beneath(*c) == beneath)
          if (HWND h = FindDirty(c)) return h;
  return nullptr;
}

// Siblings are not clipped from one another: after a control painted, those
// that lie over it and overlap it paint again on top.
void RepaintSiblingsOver(HWND hwnd) {
  std::vector<DWORD> threads;
  {
    Guard g(Lock());
    WndPtr w = Get(hwnd, false);
    if (w == nullptr || !w->child()) return;
    WndPtr parent = Get(w->parent, false);
    if (parent == nullptr) return;
    const std::vector<HWND>& siblings = parent->children;
    size_t self = std::find(siblings.begin(), siblings.end(), hwnd) - siblings.begin();
    for (size_t i = 0; i < siblings.size(); ++i) {
      WndPtr s = i == self ? nullptr : Get(siblings[i], false);
      RECT overlap;
      if (s == nullptr || !s->visibleFlag() || !PaintsOver(*s, i, *w, self) ||
          !IntersectRect(&overlap, &s->rect, &w->rect))
        continue;
      MarkDirty(s, false);
      threads.push_back(s->thread);
    }
  }
  for (DWORD t : threads) queue::WakeThread(t);
}

// Device context on the top-level window's surface for `w`'s client area
// (or its whole window), clipped by every ancestor's client area.
HDC MakeDC(const WndPtr& w, bool whole) {
  Guard g(Lock());
  WndPtr top = TopOf(w);
  if (top == nullptr) return nullptr;
  RECT topRect = top->rect;
  // The picture is made when first drawn: a window that is never painted
  // (hidden helper windows, a dialog not shown yet) costs no pixels.
  if (top->surface == nullptr)
    top->surface = std::make_shared<gdi::Surface>(topRect.right - topRect.left, topRect.bottom - topRect.top,
                                                  GetSysColor(COLOR_BTNFACE));
  RECT clip;
  POINT origin;
  if (whole && !w->child()) {
    origin = POINT{0, 0};
    clip = RECT{0, 0, topRect.right - topRect.left, topRect.bottom - topRect.top};
  } else {
    POINT o = ClientOriginScreen(*w);
    origin = POINT{o.x - topRect.left, o.y - topRect.top};
    RECT client;
    GetClientRect(w->handle, &client);
    clip = client;
    OffsetRect(&clip, origin.x, origin.y);
    for (WndPtr a = w->child() ? Get(w->parent) : nullptr; a != nullptr; a = a->child() ? Get(a->parent) : nullptr) {
      POINT ao = ClientOriginScreen(*a);
      RECT ac;
      GetClientRect(a->handle, &ac);
      OffsetRect(&ac, ao.x - topRect.left, ao.y - topRect.top);
      IntersectRect(&clip, &clip, &ac);
    }
  }
  return gdi::CreateSurfaceDC(top->surface, origin, clip, w->handle);
}

void PaintFrame(const WndPtr& w) {
  RECT in = FrameInsets(*w);
  if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
  HDC dc = MakeDC(w, true);
  if (dc == nullptr) return;
  RECT window;
  {
    // Another thread may move or raise the window meanwhile.
    Guard g(Lock());
    window = w->rect;
  }
  RECT r{0, 0, window.right - window.left, window.bottom - window.top};
  RECT client{in.left, in.top, r.right - in.right, r.bottom - in.bottom};
  // Frame band around the client area.
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  RECT band[4] = {{0, 0, r.right, client.top}, {0, client.bottom, r.right, r.bottom},
                  {0, 0, client.left, r.bottom}, {client.right, 0, r.right, r.bottom}};
  for (auto& b : band) FillRect(dc, &b, face);
  bool active = GetForegroundWindow() == w->handle;
  RECT caption{0, 0, r.right, in.top};
  if ((w->style & WS_CAPTION) == WS_CAPTION)
    FillRect(dc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  // The edge before the caption text: an edge line drawn over the text's
  // first pixel row would wipe the characters anchored there.
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT text{in.left, 0, r.right - in.right - GDI_CHAR_WIDTH, in.top};
    DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    if (w->style & WS_SYSMENU) TextOut(dc, r.right - in.right - GDI_CHAR_WIDTH, 0, u"x", 1);
  }
  DeleteDC(dc);
}

}  // namespace

void Invalidate(HWND hwnd, bool erase) {
  DWORD thread;
  {
    Guard g(Lock());
    WndPtr w = Get(hwnd, false);
    if (w == nullptr) return;
    MarkDirty(w, erase);
    thread = w->thread;
  }
  queue::WakeThread(thread);
}

HWND NextPaintWindow(DWORD thread) {
  Guard g(Lock());
  for (HWND t : TopLevel()) {
    WndPtr w = Get(t, false);
    if (w == nullptr || w->thread != thread) continue;
    if (HWND h = FindDirty(w)) return h;
  }
  return nullptr;
}

}  // namespace wm

using namespace wm;

HDC GetDC(HWND hwnd) {
  WndPtr w = Get(hwnd, false);
  return w != nullptr ? MakeDC(w, false) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
  WndPtr w = Get(hwnd, false);
  return w != nullptr ? MakeDC(w, true) : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
  BOOL ok = DeleteDC(dc);
  NotifyChanged();
  return ok ? 1 : 0;
}

HWND WindowFromDC(HDC dc) { return gdi::WindowFromDCHandle(dc); }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  WndPtr w = Get(hwnd, false);
  if (w == nullptr || ps == nullptr) return nullptr;
  bool erase;
  {
    Guard g(Lock());
    erase = w->needErase;
    w->needPaint = false;
    w->needErase = false;
  }
  if (!w->child()) PaintFrame(w);
  HDC dc = MakeDC(w, false);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  GetClientRect(hwnd, &ps->rcPaint);
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps == nullptr) return FALSE;
  DeleteDC(ps->hdc);
  RepaintSiblingsOver(hwnd);
  NotifyChanged();
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  if (hwnd == nullptr || !IsWindow(hwnd)) return FALSE;
  // Whole windows only: every control here is small enough to repaint whole.
  Invalidate(hwnd, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
  Guard g(Lock());
  WndPtr w = Get(hwnd);
  if (w == nullptr) return FALSE;
  w->needPaint = false;
  w->needErase = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  WndPtr w = Get(hwnd);
  if (w == nullptr) return FALSE;
  bool dirty = w->needPaint;
  if (rect != nullptr) {
    if (dirty) GetClientRect(hwnd, rect);
    else SetRectEmpty(rect);
  }
  return dirty ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  WndPtr w = Get(hwnd, false);
  if (w == nullptr) return FALSE;
  if (w->thread != queue::EnsureQueue()->thread) return TRUE;
  for (;;) {
    HWND next;
    {
      Guard g(Lock());
      next = FindDirty(w);
    }
    if (next == nullptr) break;
    SendMessage(next, WM_PAINT, 0, 0);
    ValidateRect(next, nullptr);
  }
  return TRUE;
}


