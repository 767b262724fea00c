// CArchive: strings, text lines and element counts.
//
// A string is the Unicode marker FF FE FF, its length in UTF-16 code units
// (1 byte below 0xFF; else FF + 16-bit below 0xFFFE; else FF FFFF + 32-bit),
// then the code units. Strings written without the marker by 8-bit programs
// hold one byte per character and are widened from the device's code page.
// A count is 16-bit below 0xFFFF, else FFFF + 32-bit.
#include "platform/objects/carchive.h"

#include "platform/base/codepage.h"

namespace {

constexpr WORD kUnicodeMarker = 0xFFFE;

}  // namespace

void CArchive::WriteStringLength(DWORD_PTR length) {
  *this << static_cast<BYTE>(0xFF) << kUnicodeMarker;
  if (length < 0xFF) {
    *this << static_cast<BYTE>(length);
  } else if (length < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
  } else if (length < 0xFFFFFFFF) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
  } else {
    // The device's readers stop at 32 bits.
    Throw(CArchiveException::genericException);
  }
}

DWORD_PTR CArchive::ReadStringLength(bool& wide) {
  wide = false;
  for (int round = 0; round < 2; ++round) {
    BYTE b = ReadByte();
    if (b < 0xFF) return b;
    WORD w = ReadWord();
    if (w == kUnicodeMarker && round == 0) {
      wide = true;
      continue;
    }
    if (w < 0xFFFF) return w;
    DWORD d = ReadDWord();
    if (d < 0xFFFFFFFF) return d;
    // A 64-bit length: no 32-bit device writes one.
    Throw(CArchiveException::genericException);
  }
  return 0;  // not reached: the second round always returns or throws
}

CArchive& operator<<(CArchive& ar, const CString& text) {
  const std::u16string& s = text.str();
  ar.WriteStringLength(s.size());
  // Little-endian code units, passed on in pieces rather than one by one.
  BYTE piece[2048];
  size_t used = 0;
  for (char16_t ch : s) {
    piece[used++] = static_cast<BYTE>(ch);
    piece[used++] = static_cast<BYTE>(ch >> 8);
    if (used == sizeof piece) {
      ar.Write(piece, static_cast<UINT>(used));
      used = 0;
    }
  }
  ar.Write(piece, static_cast<UINT>(used));
  return ar;
}

CArchive& operator>>(CArchive& ar, CString& text) {
  bool wide = false;
  ULONGLONG length = ar.ReadStringLength(wide);
  std::vector<BYTE> bytes = ar.ReadBlock(wide ? length * 2 : length);
  if (!wide) {
    text = CString(AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    return ar;
  }
  std::u16string s(static_cast<size_t>(length), u'\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  text = CString(std::move(s));
  return ar;
}

void CArchive::WriteString(LPCWSTR text) {
  if (text == nullptr) return;
  for (; *text != 0; ++text) *this << *text;
}

BOOL CArchive::ReadString(CString& text) {
  std::u16string line;
  bool any = false;
  BYTE b[2];
  while (Read(b, 2) == 2) {
    any = true;
    char16_t ch = static_cast<char16_t>(b[0] | (b[1] << 8));
    if (ch == u'\n') break;
    line += ch;
  }
  if (!line.empty() && line.back() == u'\r') line.pop_back();
  text = CString(std::move(line));
  return any ? TRUE : FALSE;
}

LPWSTR CArchive::ReadString(LPWSTR buffer, UINT maxChars) {
  if (buffer == nullptr || maxChars == 0) return nullptr;
  UINT n = 0;
  BYTE b[2];
  while (n + 1 < maxChars && Read(b, 2) == 2) {
    char16_t ch = static_cast<char16_t>(b[0] | (b[1] << 8));
    buffer[n++] = ch;
    if (ch == u'\n') break;
  }
  buffer[n] = 0;
  return n == 0 ? nullptr : buffer;
}

void CArchive::WriteCount(DWORD_PTR count) {
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else if (count < 0xFFFFFFFF) {
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
  } else {
    Throw(CArchiveException::genericException);
  }
}

DWORD_PTR CArchive::ReadCount() {
  WORD w = ReadWord();
  if (w != 0xFFFF) return w;
  DWORD d = ReadDWord();
  if (d != 0xFFFFFFFF) return d;
  // A 64-bit count: no 32-bit device writes one.
  Throw(CArchiveException::genericException);
}
