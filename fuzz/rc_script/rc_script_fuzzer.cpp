// Parses arbitrary bytes as a resource script. "#include" finds one small
// identifier header; any other file (icons) is missing. A script that parses
// must also generate its resource source.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tools/rc/generate.h"
#include "tools/rc/rc_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto loader = [](const std::string& name, std::string* bytes) {
    if (name != "resource.h") return false;
    *bytes = "#define IDD_MAIN 100\n#define IDC_NAME (IDD_MAIN + 1)\n#define IDS_TITLE 7\n";
    return true;
  };
  ResourceSet set;
  rc::ParseError error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!rc::ParseResourceScript(text, "fuzz.rc", loader, &set, &error)) {
    FUZZ_CHECK(error.line >= 1 && !error.reason.empty());
    return 0;
  }
  FUZZ_CHECK(!rc::GenerateSource(set, "fuzz.rc").empty());
  return 0;
}
