// Maps 0xRRGGBB colours onto the palette a terminal offers.
#pragma once

#include <cstdint>

// The palette index nearest to `rgb` for a terminal with `colorCount` colours
// (8, 16, 88 or 256 and more; fewer than 8 means no colour and yields -1).
// With 256 colours only the fixed colour cube and grey ramp are used: the
// first 16 entries change with the user's theme.
int NearestPaletteColor(uint32_t rgb, int colorCount);
