#include "vt_tools/unique_file.h"

#include <atomic>

#include "platform/base/systime.h"
#include "platform/base/winerror.h"
#include "platform/files/fileapi.h"
#include "platform/processes/processes.h"

namespace {

// Names tried before giving up: only a clash leads to the next one.
constexpr int kAttempts = 64;

std::atomic<vt_test::TemporaryNameSource> g_source{nullptr};
std::atomic<uint64_t> g_counter{0};

// Mixes the clock to the 100 ns, the process and a counter, so the next name
// cannot be read off the directory or the time of day.
DWORD NextName() {
  if (auto source = g_source.load()) return source();
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t x = (static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) ^
               (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^ GetTickCount() ^
               (g_counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<uintptr_t>(&g_counter);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return static_cast<DWORD>(x);
}

}  // namespace

HANDLE VT_CreateFileBeside(const CString& path, HANDLE model, CString* name) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    CString candidate;
    candidate.Format(u"%s.~%08X", path.GetString(), NextName());
    HANDLE file = CreateFile(candidate, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, model);
    if (file != INVALID_HANDLE_VALUE) {
      *name = candidate;
      return file;
    }
    DWORD error = GetLastError();
    if (error != static_cast<DWORD>(ERROR_FILE_EXISTS) && error != static_cast<DWORD>(ERROR_ALREADY_EXISTS)) break;
  }
  return INVALID_HANDLE_VALUE;
}

namespace vt_test {

void SetTemporaryNameSource(TemporaryNameSource source) { g_source = source; }

}  // namespace vt_test
