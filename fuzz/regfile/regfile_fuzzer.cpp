// Decodes and parses arbitrary bytes as a .reg file. When they parse, the
// values are written back as a file of our own and parsed again: every value
// must come back under the same key with the same name, type and bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/registry/regfile/reg_file.h"

namespace {

struct Value {
  std::u16string key, name;
  DWORD type;
  std::vector<BYTE> data;
  bool operator==(const Value&) const = default;
};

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
  if (!regfile::DecodeRegFile(std::string_view(reinterpret_cast<const char*>(data), size), &text, &error, &line)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  regfile::ParseResult parsed = regfile::ParseRegText(text);
  if (!parsed.ok()) {
    FUZZ_CHECK(parsed.errorLine >= 1);
    return 0;
  }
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
