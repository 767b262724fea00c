// ".reg" files: the text form in which the registry is exported and imported.
//
// Pure functions: text in, entries or an error with its line number out, and
// back. Nothing here touches the registry or the host's files. These take and
// give whole texts; reg_stream.h has the same in pieces, for large files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

namespace regfile {

// "Windows Registry Editor Version 5.00" files are UTF-16; "REGEDIT4" files are
// 8-bit text in the device code page and their string data is 8-bit as well.
enum class Format { kUnicode, kRegedit4 };

struct Entry {
  enum Kind { kKey, kDeleteKey, kValue, kDeleteValue };
  Kind kind = kKey;
  std::u16string key;   // full path as written: "HKEY_LOCAL_MACHINE\Software\..."
  std::u16string name;  // value name; empty for the default value ("@")
  DWORD type = 0;
  std::vector<BYTE> data;  // always UTF-16 for string types, whatever the file's format
  int line = 0;
};

struct ParseResult {
  std::vector<Entry> entries;
  int errorLine = 0;  // 1-based
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Parses the text of a file (already decoded). A value line belongs to the
// last key line above it; hex data may continue over lines ending in "\".
ParseResult ParseRegText(std::u16string_view text);

// File bytes to text: a UTF-16LE byte-order mark means UTF-16, a UTF-8 mark or
// none means UTF-8, except that a file starting with "REGEDIT4" without a mark
// is in the device code page. False with `error` (and, where it can be told,
// the 1-based line in `errorLine`, else 0) for bytes that are not valid text
// in their encoding: nothing is ever replaced by a substitute character.
bool DecodeRegFile(std::string_view bytes, std::u16string* text, std::string* error, int* errorLine = nullptr);

struct DumpValue {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct DumpKey {
  std::u16string path;  // full path with the root's full name
  std::vector<DumpValue> values;
};

// A "Windows Registry Editor Version 5.00" text of the keys in the given order,
// with CR LF line ends. Data that a quoted string or dword cannot carry exactly
// is written as hex, so that importing the text restores every byte.
std::u16string FormatRegText(const std::vector<DumpKey>& keys);
// UTF-16LE with its byte-order mark, as the format requires.
std::string EncodeUnicodeFile(std::u16string_view text);
// UTF-16LE without the mark, appended.
void AppendUtf16Bytes(std::u16string_view text, std::string* bytes);

}  // namespace regfile
