// The .reg decoder, parser and writer in pieces, so that a tool holds one
// piece of a file at a time (and each value whole), never the whole file.
//
// Faults are reported as they are met, so a file with several gets the first
// in file order, whichever kind it is. Feeding a text in any split gives the
// same entries and the same fault as feeding it whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/regfile/reg_file.h"

namespace regfile {

// File bytes to UTF-16 text: the encoding is chosen from the first bytes as
// DecodeRegFile says; a character cut by the end of a piece waits for the next.
class RegFileDecoder {
 public:
  // Appends the text of the next piece of the file to `text`; false at the
  // first byte that is not valid text in the file's encoding.
  bool Feed(std::string_view bytes, std::u16string* text);
  // After the last piece; false when the file ends inside a character.
  bool Finish(std::u16string* text);
  const std::string& error() const { return error_; }
  // 1-based line of the fault; 0 when no line can be told.
  int errorLine() const { return errorLine_; }

 private:
  enum class Mode { kUnknown, kUtf16, kUtf8, kAnsi };
  void Choose(std::string_view* bytes);
  bool Decode(std::string_view bytes, bool last, std::u16string* text);
  // Each decodes what it can of `bytes` to `*out`, moving it on, and
  // returns how many bytes it used.
  size_t Utf16(std::string_view bytes, char16_t** out);
  size_t Utf8(std::string_view bytes, bool last, char16_t** out);
  size_t Ansi(std::string_view bytes, char16_t** out);
  // Counts the line ends of text just decoded.
  void Count(std::u16string_view text);
  bool Fail(std::string message, bool atLine = true);

  Mode mode_ = Mode::kUnknown;
  std::string held_;  // the first bytes until the encoding is known, or a cut character
  char16_t highSurrogate_ = 0;  // a high surrogate waiting for its partner
  // Line ends so far, counting CR LF, CR and LF once each; a CR is counted by
  // the character after it.
  int breaks_ = 0;
  bool lastCr_ = false;
  bool failed_ = false;
  bool failedAtLine_ = false;
  std::string error_;
  int errorLine_ = 0;
};

// Text to entries, line by line: a value line belongs to the last key line
// above it; hex data may continue over lines ending in "\".
class RegTextParser {
 public:
  // Parses the next piece of the text; false at the first fault.
  bool Feed(std::u16string_view text);
  // After the last piece: the last line, and the faults only the end shows.
  bool Finish();
  // The entries complete so far, in file order. Take them out between pieces
  // to hold one piece's entries at a time.
  std::vector<Entry>& entries() { return entries_; }
  const std::string& error() const { return error_; }
  int errorLine() const { return errorLine_; }

 private:
  enum class State { kHeader, kBody, kHex };
  bool Line(std::u16string_view raw);
  bool Fail(std::string message);
  bool KeyLine(std::u16string_view line);
  bool ValueLine(std::u16string_view line);
  template <typename Append>
  bool Quoted(std::u16string_view* rest, Append append);
  bool QuotedText(std::u16string_view* rest, std::u16string* out);
  bool QuotedData(std::u16string_view* rest, std::vector<BYTE>* out);
  bool HexStart(std::u16string_view rest);
  bool HexData(std::u16string_view rest);

  State state_ = State::kHeader;
  Format format_ = Format::kUnicode;
  std::u16string pending_;  // the start of a line the last piece cut
  bool skipLf_ = false;     // the last piece ended with CR: a LF first in the next ends the same line
  std::vector<Entry> entries_;
  bool haveKey_ = false;
  std::u16string currentKey_;
  Entry hex_;              // a hex value being read
  bool needByte_ = false;  // its data ended with a comma so far
  int line_ = 0;
  bool failed_ = false;
  int errorLine_ = 0;
  std::string error_;
};

// Entries back to "Windows Registry Editor Version 5.00" text with CR LF
// line ends, handed to `sink` in pieces of about `piece` characters. Data a
// quoted string or dword cannot carry exactly is written as hex, so that
// importing the text restores every byte.
class RegTextWriter {
 public:
  // Takes the next piece of text; false stops the writer.
  using Sink = std::function<bool(std::u16string_view text)>;
  explicit RegTextWriter(Sink sink, size_t piece = 32 * 1024);
  // One key's section: its line, then its values in the given order.
  bool Key(std::u16string_view path, const std::vector<DumpValue>& values);
  // The end of the text; everything is in the sink once it returns true.
  bool Finish();

 private:
  void Value(const DumpValue& v);
  void Quoted(const char16_t* text, size_t size);
  void QuotedUnits(const std::vector<BYTE>& data);
  void Hex(const DumpValue& v, size_t lineStart);
  void FlushIfFull();

  Sink sink_;
  size_t piece_;
  std::u16string buffer_;
  bool ok_ = true;
};

}  // namespace regfile
