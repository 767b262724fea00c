// The whole cost of encoding one password: the placeholder test, the code-page
// conversion, reading the password key from the registry, the key schedule and
// one block.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "password/password_key.h"
#include "platform/registry/winreg.h"
#include "settings/vnc_server_settings.h"

namespace {

// A private device state directory for the run, so no real registry is touched.
class BenchStateDir {
 public:
  BenchStateDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quintara-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      setenv("DEVICE_STATE_DIR", path_.c_str(), 1);
    }
  }
  ~BenchStateDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
};

BenchStateDir g_stateDir;

void SetKeyValue(bool present) {
  HKEY key = nullptr;
  if (present) {
    const BYTE value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPasswordKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueEx(key, kPasswordKeyValueName, 0, REG_BINARY, value, sizeof value);
    RegCloseKey(key);
  } else if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPasswordKeyPath, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValue(key, kPasswordKeyValueName);
    RegCloseKey(key);
  }
}

// Argument 0: no PasswordKey value (the default key); 1: the value is present.
void BM_SetPassword(benchmark::State& state) {
  SetKeyValue(state.range(0) != 0);
  CVncServerSettings settings;
  const CString text = u"secret12";
  for (auto _ : state) {
    settings.SetPassword(text);
    benchmark::DoNotOptimize(settings.GetPasswordField());
  }
}
BENCHMARK(BM_SetPassword)->Arg(0)->Arg(1);

void BM_SetPasswordPlaceholder(benchmark::State& state) {
  CVncServerSettings settings;
  const CString text = u"~~~~~~~~";
  for (auto _ : state) {
    settings.SetPassword(text);
    benchmark::DoNotOptimize(settings.GetPasswordField());
  }
}
BENCHMARK(BM_SetPasswordPlaceholder);

}  // namespace
