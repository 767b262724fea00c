/*
 * Reads the passwords of a scripted run from standard input, one line each, and refuses text that
 * the password field could not take as typed. ReadOne does the reading and checking for one
 * password and sets its output only on success. ReadScriptedPasswords calls it for the password
 * first and the view-only one second, which fixes the order of the input lines.
 */
#include "app/password_input.h"

#include <cstdio>

#include "password/password_encoding.h"
#include "platform/base/codepage.h"
#include "platform/base/console_input.h"
#include "platform/base/secure_zero.h"
#include "resources/resource.h"

namespace {

// What the password fields take: one DES block of characters.
constexpr int kPasswordLength = 8;

// Overwrites before clearing, because clear alone leaves the characters in the buffer.
void Wipe(std::string& text) {
  if (!text.empty()) SecureZeroMemory(text.data(), text.size());
  text.clear();
}

bool ReadOne(const char* what, CString* password, std::string* error) {
  std::string line;
  std::string prompt = std::string(what) + ": ";
  if (!ReadSecretLine(prompt.c_str(), &line)) {
    *error = std::string("no ") + what + " on standard input (one line each: the password, then the view-only password)";
    return false;
  }
  // Only a terminal is asked twice. Piped input has one line per password, so a second read would
  // take the view-only password for the confirmation.
  if (StdinIsTerminal()) {
    std::string again;
    std::string confirm = "Again, " + std::string(what) + ": ";
    bool read = ReadSecretLine(confirm.c_str(), &again);
    // A confirmation that cannot be read counts as a difference.
    bool same = read && again == line;
    Wipe(again);
    if (!same) {
      Wipe(line);
      *error = std::string("the two entries of the ") + what + " differ; nothing was changed, try again";
      return false;
    }
  }
  // Bytes that are not UTF-8 would be stored as some other password.
  std::u16string wide = Utf8ToWide(line);
  bool valid = WideToUtf8(wide) == line;
  Wipe(line);
  if (!valid) {
    *error = std::string("the ") + what + " is not UTF-8 text; nothing was changed";
    return false;
  }
  for (char16_t c : wide) {
    // Refuses a tab (0x09), for example, while a space (0x20) passes.
    if (c < 0x20 || c == 0x7F) {
      *error = std::string("the ") + what + " holds a control character, which the password field does not take";
      return false;
    }
  }
  // The field keeps 8 characters; eight tildes there mean "unchanged".
  if (wide.substr(0, kPasswordLength) == std::u16string(kPasswordPlaceholder)) {
    // Nine tildes end here too, since only the first eight characters are compared; seven are
    // accepted.
    SecureZeroMemory(wide.data(), wide.size() * sizeof(char16_t));
    *error = std::string("the ") + what + " would be \"~~~~~~~~\", which stands for the stored password unchanged "
             "and cannot be set; choose another";
    return false;
  }
  if (static_cast<int>(wide.size()) > kPasswordLength)
    std::fprintf(stderr, "kalVNCCfg: the %s is longer than %d characters: only the first %d count\n", what,
                 kPasswordLength, kPasswordLength);
  // An empty password draws a warning but is still accepted.
  if (wide.empty()) {
    CString warning;
    warning.LoadString(IDS_PASSWORD_WARNING);
    std::fprintf(stderr, "kalVNCCfg: the %s is empty.\n%s\n", what, warning.ToUtf8().c_str());
  }
  *password = CString(wide.c_str());
  SecureZeroMemory(wide.data(), wide.size() * sizeof(char16_t));
  return true;
}

}  // namespace

// If the second read fails, the first password is already stored, so the caller must not use the
// result after false.
bool ReadScriptedPasswords(bool primary, bool viewOnly, ScriptedPasswords* passwords, std::string* error) {
  if (primary) {
    CString text;
    if (!ReadOne("password", &text, error)) return false;
    passwords->primary = text;
  }
  if (viewOnly) {
    CString text;
    if (!ReadOne("view-only password", &text, error)) return false;
    passwords->viewOnly = text;
  }
  return true;
}
