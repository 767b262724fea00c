// Number and date texts with the library's fixed rules: fixed decimals with
// halves rounded upwards, integers in four radix modes with optional radix
// suffixes, and dates through a few %-codes.
#pragma once

#include <ctime>

#include "platform/base/cstring.h"
#include "platform/base/wintypes.h"

// Radix modes of FormatInteger; any other value means decimal.
enum : WORD { VT_RADIX_HEX = 1, VT_RADIX_BINARY = 2, VT_RADIX_OCTAL = 3, VT_RADIX_DECIMAL = 0 };

// The largest integer value not above x + 0.5.
double RoundHalfUp(double x);
// x rounded to n decimals, halves upwards.
double RoundToDecimals(double x, int n);

// x with exactly n decimals (or "%.15g" beyond 1e20) into `out`, which holds
// `outChars` characters including the terminator. 0 when out is null, when
// the text does not fit (out is then empty) or when no decimal separator was
// produced; 1 otherwise.
int FormatFixed(double x, WCHAR* out, unsigned n, size_t outChars);
// The same for a caller that passes no size: out must hold the whole text,
// at least 15 characters and the terminator, more for large values or many
// decimals.
int FormatFixed(double x, WCHAR* out, unsigned n);

// Keeps n characters after the first '.' or ',' (filling missing ones with
// '0'; n 0 removes the separator too). 0 when there is no separator. The
// buffer must hold the filled text.
int CutDecimals(WCHAR* text, unsigned n);
// Characters after the first '.' or ','; 0 for null text or no separator.
int CountDecimals(const WCHAR* text);

// The byteCount * 8 lowest bits, most significant first, without leading
// zeros ("0" when none is set), plus " b" when asked.
void FormatBinary(int byteCount, LONGLONG value, CString& out, bool suffix);
// Hexadecimal (" h"), base 2 (" b"), octal (" o") or decimal (never a suffix).
void FormatInteger(WORD mode, LONG value, int byteCount, CString& out, bool suffix);
void FormatInteger64(WORD mode, LONGLONG value, CString& out, bool suffix);

// Composes `format` with %H %M %S %d %m %y %Y %% from the first six fields of
// `fields` (any other code gives "##") and copies it, cut to fit, into `out`
// of `capacity` characters. Returns the characters copied, terminator
// included; 0 when nothing can be copied (no buffer, capacity 0 or less).
WORD FormatDateText(WCHAR* out, int capacity, const WCHAR* format, const struct tm* fields);
