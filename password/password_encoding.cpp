#include "password/password_encoding.h"

#include <cstring>

#include "password/des.h"
#include "password/password_key.h"
#include "platform/base/codepage.h"
#include "platform/base/secure_zero.h"

const WCHAR kPasswordPlaceholder[] = u"~~~~~~~~";
const char kPasswordPlaceholderAnsi[] = "~~~~~~~~";

namespace {

// The text in the device ANSI code page, cut at 8 bytes (also in the middle of
// a multi-byte character) and zero-terminated; the rest of the field is zero.
void StoreAnsiText(const CString& text, char (&field)[PASSWORD_FIELD_SIZE]) {
  std::memset(field, 0, sizeof field);
  int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  char* converted = new char[static_cast<size_t>(needed)];
  int written = WideCharToMultiByte(CP_ACP, 0, text, -1, converted, needed, nullptr, nullptr);
  if (written > 0) {
    size_t length = strnlen(converted, static_cast<size_t>(written));
    std::memcpy(field, converted, length < 8 ? length : 8);
  }
  SecureZeroMemory(converted, static_cast<size_t>(needed));
  delete[] converted;
}

void WipeText(CString& text) {
  SecureZeroMemory(text.GetBuffer(), static_cast<size_t>(text.GetLength()) * sizeof(WCHAR));
  text.Empty();
}

}  // namespace

void EncodePassword(CString& text, char (&field)[PASSWORD_FIELD_SIZE]) {
  StoreAnsiText(text, field);
  if (text == kPasswordPlaceholder) {
    WipeText(text);
    return;
  }
  WipeText(text);

  BYTE* scratch = new BYTE[8];
  BYTE key[PASSWORD_KEY_LENGTH];
  ReadPasswordKey(key);
  DesSetKey(key, kDesEncrypt);
  SecureZeroMemory(key, sizeof key);

  // Cut to 8 bytes and zero-padded: an empty text gives eight zero bytes.
  size_t length = std::strlen(field);
  for (size_t i = 0; i < 8; ++i) scratch[i] = i < length ? static_cast<BYTE>(field[i]) : 0;
  DesProcessBlock(scratch, scratch);
  std::memcpy(field, scratch, 8);
  field[8] = 0;

  SecureZeroMemory(scratch, 8);
  delete[] scratch;
}

bool IsPasswordPlaceholder(const char (&field)[PASSWORD_FIELD_SIZE]) {
  return std::strcmp(field, kPasswordPlaceholderAnsi) == 0;
}
