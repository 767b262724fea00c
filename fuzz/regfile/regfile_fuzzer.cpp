// Decodes and parses arbitrary bytes as a .reg file, whole and in pieces (as
// reg import reads it): both must give the same text, entries or fault. When
// they parse, the values are written back as a file of our own and parsed
// again: every value must come back under the same key with the same name,
// type and bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/registry/regfile/reg_file.h"
#include "platform/registry/regfile/reg_stream.h"

namespace {

struct Value {
  std::u16string key, name;
  DWORD type;
  std::vector<BYTE> data;
  bool operator==(const Value&) const = default;
};

bool SameEntries(const std::vector<regfile::Entry>& a, const std::vector<regfile::Entry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].name != b[i].name || a[i].type != b[i].type ||
        a[i].data != b[i].data || a[i].line != b[i].line)
      return false;
  return true;
}

// Piece sizes from 1 to 8, taken from the input itself so a run repeats.
size_t PieceSize(const uint8_t* data, size_t size, size_t at) { return 1 + (size == 0 ? 0 : data[at % size] % 8); }

// The bytes decoded and parsed piece by piece.
struct Pieces {
  bool decoded = true, parsed = true;
  std::u16string text;
  std::string error;
  int line = 0;
  std::vector<regfile::Entry> entries;
};

Pieces InPieces(const uint8_t* data, size_t size) {
  Pieces p;
  regfile::RegFileDecoder decoder;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; p.decoded && at < size; at += PieceSize(data, size, at))
    p.decoded = decoder.Feed(bytes.substr(at, PieceSize(data, size, at)), &p.text);
  if (p.decoded) p.decoded = decoder.Finish(&p.text);
  if (!p.decoded) {
    p.error = decoder.error();
    p.line = decoder.errorLine();
    return p;
  }
  regfile::RegTextParser parser;
  std::u16string_view text(p.text);
  for (size_t at = 0; p.parsed && at < text.size(); at += PieceSize(data, size, at + 3)) {
    p.parsed = parser.Feed(text.substr(at, PieceSize(data, size, at + 3)));
    for (regfile::Entry& e : parser.entries()) p.entries.push_back(std::move(e));
    parser.entries().clear();
  }
  if (p.parsed) p.parsed = parser.Finish();
  for (regfile::Entry& e : parser.entries()) p.entries.push_back(std::move(e));
  if (!p.parsed) {
    p.error = parser.error();
    p.line = parser.errorLine();
  }
  return p;
}

std::vector<Value> ValuesOf(const regfile::ParseResult& parsed) {
  std::vector<Value> values;
  for (const regfile::Entry& e : parsed.entries)
    if (e.kind == regfile::Entry::kValue) values.push_back(Value{e.key, e.name, e.type, e.data});
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  std::string error;
  int line = 0;
  Pieces pieces = InPieces(data, size);
  if (!regfile::DecodeRegFile(std::string_view(reinterpret_cast<const char*>(data), size), &text, &error, &line)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(!pieces.decoded && pieces.error == error && pieces.line == line);
    return 0;
  }
  FUZZ_CHECK(pieces.decoded && pieces.text == text);
  regfile::ParseResult parsed = regfile::ParseRegText(text);
  if (!parsed.ok()) {
    FUZZ_CHECK(parsed.errorLine >= 1);
    FUZZ_CHECK(!pieces.parsed && pieces.error == parsed.error && pieces.line == parsed.errorLine);
    return 0;
  }
  FUZZ_CHECK(pieces.parsed && SameEntries(pieces.entries, parsed.entries));
  std::vector<Value> values = ValuesOf(parsed);
  // Consecutive values of one key form one section, as an export writes them.
  std::vector<regfile::DumpKey> keys;
  for (const Value& v : values) {
    if (keys.empty() || keys.back().path != v.key) keys.push_back(regfile::DumpKey{v.key, {}});
    keys.back().values.push_back(regfile::DumpValue{v.name, v.type, v.data});
  }
  std::string file = regfile::EncodeUnicodeFile(regfile::FormatRegText(keys));
  std::u16string again;
  FUZZ_CHECK(regfile::DecodeRegFile(file, &again, &error, &line));
  regfile::ParseResult reparsed = regfile::ParseRegText(again);
  FUZZ_CHECK(reparsed.ok());
  FUZZ_CHECK(ValuesOf(reparsed) == values);
  return 0;
}
