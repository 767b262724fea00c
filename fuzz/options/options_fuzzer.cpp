// Feeds arbitrary arguments to kalVNCCfg's option parser: the bytes split at
// zero bytes into arguments. Whatever it accepts must be a change the dialog
// can make (a known key that --set may change, with a normalised value);
// whatever it refuses must say why.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz/fuzz_check.h"

namespace {

bool ValidValue(const SettingChange& change) {
  if (change.key->kind == SettingKind::kCheck) return change.value == "on" || change.value == "off";
  std::string digits = !change.value.empty() && change.value[0] == '-' ? change.value.substr(1) : change.value;
  if (digits.empty()) return false;
  for (unsigned char c : digits)
    if (!std::isdigit(c)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (size_t at = 0; at <= bytes.size() && args.size() < 64;) {
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    args.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());

  KalVncCfgOptions options;
  std::string error;
  if (ParseKalVncCfgOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) {
    FUZZ_CHECK(error.empty());
    // --help or --version anywhere wins: what came before is not looked at further.
    if (options.help || options.version) return 0;
    FUZZ_CHECK(!(options.show && options.Scripted()));
    FUZZ_CHECK(!options.set || !options.changes.empty());
    for (const SettingChange& change : options.changes) {
      FUZZ_CHECK(change.key != nullptr);
      FUZZ_CHECK(change.key->kind != SettingKind::kPassword);
      FUZZ_CHECK(ValidValue(change));
    }
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
