// Text conversion between the device's UTF-16 and the two 8-bit encodings that
// matter: the device ANSI code page (Windows-1252) and the host's UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_1252 1252
#define CP_UTF8 65001

// Windows-1252; a character it cannot represent becomes '?', one per code point.
std::string WideToAnsi(std::u16string_view text);
std::u16string AnsiToWide(std::string_view text);

// UTF-8 for the host boundary (terminal, file names, command lines). Broken
// sequences on either side become U+FFFD.
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);

// Win32 forms over the functions above: cchWide/cbMulti of -1 means "up to and
// including the terminating zero"; a zero output size asks for the size needed.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWide, LPSTR multi,
                        int cbMulti, LPCSTR defaultChar, LPBOOL usedDefaultChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int cbMulti, LPWSTR wide,
                        int cchWide);

// Small wide-string routines of the run-time library.
size_t wcslen(const WCHAR* s);
// A heap copy of `s` (release it with free); null when memory runs out.
WCHAR* _wcsdup(const WCHAR* s);
int _wtoi(const WCHAR* s);
long _wtol(const WCHAR* s);
