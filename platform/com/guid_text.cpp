/*
 * Converts class identifiers to and from braced text and finds the one registered for a program
 * identifier. The writer and the parser each move a cursor through the text by way of small
 * helpers that take it by reference, so the order of the calls is the text format itself. The
 * registry lookup ends in the same parser, so registered text must meet the same strict form.
 */
#include "platform/com/objbase.h"

#include "platform/base/cstring.h"
#include "platform/registry/winreg.h"

namespace {

const char16_t kDigits[] = u"0123456789ABCDEF";

void PutHex(char16_t*& out, uint64_t value, int digits) {
  // Goes from the highest digit down and keeps leading zeros: 0x1A2 in 4 digits uses shifts 12, 8,
  // 4 and 0 and gives "01A2".
  for (int i = digits - 1; i >= 0; --i) *out++ = kDigits[(value >> (4 * i)) & 0xF];
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool ReadHex(LPCOLESTR& in, int digits, uint64_t* value) {
  *value = 0;
  for (int i = 0; i < digits; ++i) {
    int v = HexValue(*in);
    // The terminator is not a digit either, so short text stops here and the cursor never passes
    // its end.
    if (v < 0) return false;
    *value = (*value << 4) | static_cast<uint64_t>(v);
    ++in;
  }
  return true;
}

bool Expect(LPCOLESTR& in, char16_t c) {
  if (*in != c) return false;
  ++in;
  return true;
}

}  // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
  if (text == nullptr || size < GUID_TEXT_LENGTH + 1) return 0;
  char16_t* out = text;
  *out++ = u'{';
  PutHex(out, guid.Data1, 8);
  *out++ = u'-';
  PutHex(out, guid.Data2, 4);
  *out++ = u'-';
  PutHex(out, guid.Data3, 4);
  *out++ = u'-';
  PutHex(out, guid.Data4[0], 2);
  PutHex(out, guid.Data4[1], 2);
  *out++ = u'-';
  for (int i = 2; i < 8; ++i) PutHex(out, guid.Data4[i], 2);
  *out++ = u'}';
  *out = 0;
  return GUID_TEXT_LENGTH + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
  GUID g{};
  uint64_t v = 0;
  LPCOLESTR in = text;
  // Once a step fails, the && chains skip the remaining reads. The fields still take whatever is
  // in v, which does no harm because g is dropped unless ok holds to the end.
  bool ok = Expect(in, u'{') && ReadHex(in, 8, &v);
  g.Data1 = static_cast<DWORD>(v);
  ok = ok && Expect(in, u'-') && ReadHex(in, 4, &v);
  g.Data2 = static_cast<WORD>(v);
  ok = ok && Expect(in, u'-') && ReadHex(in, 4, &v);
  g.Data3 = static_cast<WORD>(v);
  ok = ok && Expect(in, u'-');
  for (int i = 0; ok && i < 8; ++i) {
    // The last dash stands between the second and third of these eight bytes.
    if (i == 2) ok = Expect(in, u'-');
    ok = ok && ReadHex(in, 2, &v);
    g.Data4[i] = static_cast<BYTE>(v);
  }
  // Text after the closing brace is refused too.
  ok = ok && Expect(in, u'}') && *in == 0;
  if (!ok) return CO_E_CLASSSTRING;
  *clsid = g;
  return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  if (*progId == 0) return CO_E_CLASSSTRING;
  CString path = CString(progId) + u"\\CLSID";
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return CO_E_CLASSSTRING;
  WCHAR text[GUID_TEXT_LENGTH + 2] = {};
  DWORD type = 0;
  DWORD size = sizeof text - sizeof(WCHAR);  // room left for a terminator the value may lack
  LONG rc = RegQueryValueEx(key, u"", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return CO_E_CLASSSTRING;
  // At most 78 of the 80 bytes were offered, so the index is at most 39, the last element.
  text[size / sizeof(WCHAR)] = 0;
  return CLSIDFromString(text, clsid);
}
