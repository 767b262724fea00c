// The resource-script parser: a pure function from script text to resources.
//
// It reads the platform's resource-script syntax as far as this program
// needs it: #include of an identifier header and #define, ICON files (32-bit
// .ico images), STRINGTABLE, and DIALOG / DIALOGEX with STYLE, EXSTYLE,
// CAPTION, FONT and the controls CONTROL, LTEXT, RTEXT, CTEXT, PUSHBUTTON,
// DEFPUSHBUTTON, CHECKBOX, AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON,
// GROUPBOX, EDITTEXT and ICON. Style expressions combine constants and
// defines with '|', '+' and NOT. It does no I/O: included and referenced
// files come from the caller's loader.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/windows/resource.h"

namespace rc {

// Gives the bytes of a file named in the script (relative to the script's
// folder); false when it cannot be read.
using FileLoader = std::function<bool(const std::string& name, std::string* bytes)>;

struct ParseError {
  std::string file;
  int line = 0;
  std::string reason;
  std::string ToString() const { return file + ":" + std::to_string(line) + ": " + reason; }
};

// The names a script gives its numbers, for tools that let people use them.
struct ScriptSymbols {
  std::map<std::string, uint32_t> defines;    // every #define, the header's included
  std::map<UINT, std::string> dialogNames;    // a dialog's id -> the name it was declared with
};

// True with `out` (and `symbols`, when given) filled, or false with `error`
// saying where and why.
bool ParseResourceScript(std::string_view text, const std::string& fileName, const FileLoader& loader,
                         ResourceSet* out, ParseError* error, ScriptSymbols* symbols = nullptr);

// Decodes a .ico file holding 32-bit images; false with `reason` otherwise.
bool DecodeIcon(std::string_view bytes, std::vector<IconImage>* images, std::string* reason);

}  // namespace rc
