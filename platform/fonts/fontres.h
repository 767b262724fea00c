// Font resources added for the calling process from font files. Nothing is
// rendered with them (the displays draw with the terminal's own cells); the
// platform keeps the list so that a program can add and remove fonts as on
// the device, and refuses files that are not fonts.
#pragma once

#include "platform/base/wintypes.h"

// The number of fonts the file added (1), or 0 when it is missing or not a
// font file (TrueType/OpenType, a bitmap font, or a font module).
int AddFontResource(LPCWSTR fileName);
// FALSE when the file was not added by this process.
BOOL RemoveFontResource(LPCWSTR fileName);
// How many times this file is added now (platform internal, for tests).
int FontResourceCount(LPCWSTR fileName);
