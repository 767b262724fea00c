// What the window system needs from GDI to give a window a device context.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"

namespace gdi {

// A device context drawing on `surface`: logical (0,0) is the surface pixel
// `origin`, and nothing lands outside `clip` (surface coordinates). `window`
// is recorded for WindowFromDC. The caller frees it with DeleteDC.
HDC CreateSurfaceDC(SurfacePtr surface, POINT origin, RECT clip, HWND window);
HWND WindowFromDCHandle(HDC dc);
// The pixels of an icon, for drawing and for the resource loader's tests.
bool IconPixels(HICON icon, int* width, int* height, const DWORD** argb);

}  // namespace gdi
