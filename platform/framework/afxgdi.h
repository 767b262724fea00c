// Thin framework classes over GDI: device contexts, bitmaps and brushes.
#pragma once

#include "platform/framework/cwnd.h"
#include "platform/gdi/wingdi.h"

// Owns one GDI handle and deletes it on destruction. The destructor is virtual, and
// NonOwningBitmap relies on running its own part first.
class CGdiObject {
 public:
  virtual ~CGdiObject() { DeleteObject(); }
  // The handle is cleared even when deletion fails, so a second call returns FALSE and the
  // destructor does not delete it again.
  BOOL DeleteObject() {
    BOOL ok = m_hObject != nullptr ? ::DeleteObject(m_hObject) : FALSE;
    m_hObject = nullptr;
    return ok;
  }
  HGDIOBJ m_hObject = nullptr;
};

class CDC;

class CBitmap : public CGdiObject {
 public:
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // A constructor cannot return failure; a null m_hObject afterwards is the sign of it.
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color) {
    m_hObject = ::CreateSolidBrush(color);
    return m_hObject != nullptr;
  }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

// Wraps a device context that may or may not be its own to delete; owned_ decides. Copying is
// disabled so that two objects cannot release the same handle.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC() {
    if (owned_ && m_hDC != nullptr) ::DeleteDC(m_hDC);
  }
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }

  // A null dc asks for a context compatible with the screen.
  BOOL CreateCompatibleDC(CDC* dc) {
    m_hDC = ::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr);
    owned_ = true;
    return m_hDC != nullptr;
  }
  BOOL DeleteDC() {
    BOOL ok = m_hDC != nullptr ? ::DeleteDC(m_hDC) : FALSE;
    m_hDC = nullptr;
    return ok;
  }
  // The returned pointer refers to previous_, a single slot per CDC, so it is good only until the
  // next bitmap selection. Say bitmap A replaces D: the result wraps D. Passing it back reads D's
  // handle before Remember overwrites the slot with A, so D is restored correctly.
  CBitmap* SelectObject(CBitmap* bitmap) {
    HGDIOBJ old = ::SelectObject(m_hDC, bitmap != nullptr ? bitmap->m_hObject : nullptr);
    return old != nullptr ? Remember(old) : nullptr;
  }
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  // The brush is dereferenced to reach its handle, so it must not be null.
  void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, *brush); }
  void FillRect(LPCRECT rect, HBRUSH brush) { ::FillRect(m_hDC, rect, brush); }
  void FillSolidRect(LPCRECT rect, COLORREF color) {
    // The brush lives for this one fill and is never selected into the context, so it can be
    // deleted straight after.
    HBRUSH b = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, b);
    ::DeleteObject(b);
  }
  void FillSolidRect(int x, int y, int w, int h, COLORREF color) {
    // Right and bottom are exclusive: x = 10 and w = 5 give a right edge of 15 and fill columns 10
    // to 14.
    RECT r{x, y, x + w, y + h};
    FillSolidRect(&r, color);
  }
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
  BOOL BitBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, source != nullptr ? source->m_hDC : nullptr, sx, sy, rop);
  }
  BOOL TextOut(int x, int y, const CString& text) { return ::TextOut(m_hDC, x, y, text, text.GetLength()); }
  int DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawText(m_hDC, text, text.GetLength(), rect, format);
  }
  SIZE GetTextExtent(const CString& text) const {
    // Stays 0 by 0 if the measurement fails.
    SIZE s{0, 0};
    ::GetTextExtentPoint32(m_hDC, text, text.GetLength(), &s);
    return s;
  }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

 protected:
  // Set only by CreateCompatibleDC. CClientDC and CPaintDC leave it false because their contexts
  // go back through ReleaseDC and EndPaint.
  bool owned_ = false;

 private:
  // The bitmap a selection replaced, wrapped for the caller to select back.
  CBitmap* Remember(HGDIOBJ old) {
    previous_.m_hObject = old;
    return &previous_;
  }
  struct NonOwningBitmap : CBitmap {
    // Runs before the CGdiObject destructor, which then finds no handle and leaves the bitmap
    // alone.
    ~NonOwningBitmap() override { m_hObject = nullptr; }
  };
  NonOwningBitmap previous_;
};

// The destructor reads the window handle again, so the CWnd must outlive this object. A null
// window means the screen.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd) : wnd_(wnd) { m_hDC = ::GetDC(wnd != nullptr ? wnd->m_hWnd : nullptr); }
  ~CClientDC() override {
    ::ReleaseDC(wnd_ != nullptr ? wnd_->m_hWnd : nullptr, m_hDC);
    m_hDC = nullptr;
  }

 private:
  CWnd* wnd_;
};

// Brackets one WM_PAINT with BeginPaint and EndPaint, so it belongs in the paint handler. Unlike
// CClientDC it needs a real window, which must outlive it.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd) : wnd_(wnd) { m_hDC = ::BeginPaint(wnd->m_hWnd, &m_ps); }
  ~CPaintDC() override {
    ::EndPaint(wnd_->m_hWnd, &m_ps);
    m_hDC = nullptr;
  }
  PAINTSTRUCT m_ps{};

 private:
  CWnd* wnd_;
};

// Defined down here because it reads a member of CDC, which is only forward-declared where CBitmap
// stands.
inline BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  m_hObject = ::CreateCompatibleBitmap(dc != nullptr ? dc->m_hDC : nullptr, width, height);
  return m_hObject != nullptr;
}
