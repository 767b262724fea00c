// The hand-drawn busy animation of CProgressDlg, for platforms whose progress
// bars cannot animate themselves: two blue blocks that enter at the left of
// the hidden upper bar's place, move right by 6 pixels per tick and start
// again after leaving at the right. Each frame is composed off-screen and
// copied in one blit, so the bar does not flicker.
#include "progress/progress_dlg.h"

namespace {

constexpr int kBlockWidth = 15;
constexpr int kBlockGap = 2;
constexpr int kStepPixels = 6;
constexpr COLORREF kBlockColor = RGB(0, 0, 255);
// The strip reaches this far beyond both of its ends in the button-face
// colour, so every interior pixel of every frame comes from it.
constexpr int kMargin = kStepPixels;

}  // namespace

void CProgressDlg::DrawBusyAnimation() {
  CClientDC dc(this);
  RECT interior = m_barRect;
  DrawEdge(dc, &interior, BDR_SUNKENOUTER, BF_RECT | BF_SOFT);
  InflateRect(&interior, -2, -2);
  int width = interior.right - interior.left, height = interior.bottom - interior.top;
  if (width <= 0 || height <= 0) return;

  // The strip: W pixels with the two blocks just before its end.
  const int stripWidth = width + 2 * kBlockWidth + 4;
  CDC strip;
  CBitmap bitmap;
  if (!strip.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, kMargin + stripWidth + width, height))
    return;
  CBitmap* previous = strip.SelectObject(&bitmap);
  RECT all{0, 0, kMargin + stripWidth + width, height};
  strip.FillRect(&all, GetSysColorBrush(COLOR_BTNFACE));
  int right = kMargin + stripWidth - kBlockGap;
  strip.FillSolidRect(right - kBlockWidth, 0, kBlockWidth, height, kBlockColor);
  strip.FillSolidRect(right - 2 * kBlockWidth - kBlockGap, 0, kBlockWidth, height, kBlockColor);

  int source = stripWidth - m_animationOffset;
  m_animationOffset = source < 0 ? 0 : m_animationOffset + kStepPixels;
  dc.BitBlt(interior.left, interior.top, width, height, &strip, kMargin + source, 0, SRCCOPY);
  strip.SelectObject(previous);
}
