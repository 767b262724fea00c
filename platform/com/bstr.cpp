// System strings: a 32-bit byte length before the characters, a terminator
// after them; the BSTR points at the first character.
#include <cstdlib>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/com/objbase.h"

// The limit keeps the byte length inside the 32-bit prefix: 0x3FFFFFF0 characters take 0x7FFFFFE0
// bytes. With null text the characters are zeroed, giving the caller a buffer of that length to
// fill.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > 0x3FFFFFF0u) return nullptr;
  auto* block = static_cast<char*>(std::malloc(sizeof(DWORD) + (size_t{length} + 1) * sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  DWORD bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(DWORD));
  if (text != nullptr) std::memcpy(chars, text, bytes);
  else std::memset(chars, 0, bytes);
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(LPCOLESTR text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(wcslen(text)));
}

void SysFreeString(BSTR text) {
  // The allocation begins at the prefix, four bytes before the characters, so that is the address
  // to free.
  if (text != nullptr) std::free(reinterpret_cast<char*>(text) - sizeof(DWORD));
}

UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  DWORD bytes;
  std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(DWORD), sizeof bytes);
  // The length comes from the prefix, so embedded zeros count: 6 bytes are 3 characters.
  return bytes / sizeof(OLECHAR);
}
