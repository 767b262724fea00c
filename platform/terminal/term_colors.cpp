#include "platform/terminal/term_colors.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

struct Rgb {
  int r, g, b;
};

Rgb Split(uint32_t rgb) {
  return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
          static_cast<int>(rgb & 0xFF)};
}

// Weighted by how strongly the eye tells the channels apart.
int Distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// The common rendering of the 16 ANSI colours.
constexpr Rgb kAnsi[16] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int NearestAnsi(Rgb c, int count) {
  // A grey stays a grey: with few colours the nearest by distance can be a
  // dark yellow or cyan, which reads as a colour the picture does not have.
  int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  bool grey = hi - lo < 32;
  int best = 0, bestDistance = INT_MAX;
  for (int i = 0; i < count; ++i) {
    bool paletteGrey = i == 0 || i == 7 || i == 8 || i == 15;
    if (grey && !paletteGrey) continue;
    int d = Distance(c, kAnsi[i]);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

int NearestCubeLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
  return best;
}

}  // namespace

int NearestPaletteColor(uint32_t rgb, int colorCount) {
  Rgb c = Split(rgb);
  if (colorCount < 8) return -1;
  if (colorCount < 256) return NearestAnsi(c, colorCount >= 16 ? 16 : 8);
  int ri = NearestCubeLevel(c.r), gi = NearestCubeLevel(c.g), bi = NearestCubeLevel(c.b);
  Rgb cube{kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]};
  int cubeIndex = 16 + 36 * ri + 6 * gi + bi;
  // Grey ramp 232..255: 8, 18, ..., 238.
  int average = (c.r + c.g + c.b) / 3;
  int step = average < 8 ? 0 : (average - 8 + 5) / 10;
  if (step > 23) step = 23;
  int level = 8 + 10 * step;
  Rgb grey{level, level, level};
  return Distance(c, grey) < Distance(c, cube) ? 232 + step : cubeIndex;
}
