// A second process for the registry tests. Commands:
//   write-values PREFIX COUNT   COUNT DWORD values PREFIXi = i, each as the settings save writes
//                               them (create the key, open it for writing, set, close)
//   write-blobs COUNT           rewrites one value COUNT times with self-checking contents
//   write-forever               writes until killed; prints "started" after the first writes
//   check-read-only HAS_DATA    the checks of a read-only state directory
// Prints what failed and exits 1, or exits 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry_status.h"
#include "platform/registry/winreg.h"
#include "tests/platform/registry/blob_pattern.h"

namespace {

// Counts the failed checks of this process, which the exit status passes on to whoever started it.
// Expect adds to it, and the commands that run to an end turn a non-zero count into 1.
// write-forever does without it and returns 1 at its first error.
int failures = 0;

// Reports a mismatch and carries on, so one run can list several failures.
void Expect(LONG got, LONG want, const char* what) {
  if (got == want) return;
  std::fprintf(stderr, "%s: got %d, expected %d\n", what, static_cast<int>(got), static_cast<int>(want));
  ++failures;
}

// Widens byte by byte, which is right for ASCII only. That suffices for the plain prefixes and
// decimal numbers joined here.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Returns the first error code, or ERROR_SUCCESS. The handle from the create is closed before the
// second open, so each call goes through two handles and leaves none open.
LONG WriteDword(const char16_t* path, const std::u16string& name, DWORD value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  RegCloseKey(key);
  if ((rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_WRITE, &key)) != ERROR_SUCCESS) return rc;
  rc = RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
  return rc;
}

// Prefix "a" and count 3 give a0 = 0, a1 = 1 and a2 = 2. Processes with different prefixes share
// the key without overwriting each other's values.
int WriteValues(const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i) Expect(WriteDword(u"Software\\Concurrent", Wide(prefix + std::to_string(i)), i), 0, "write");
  return failures == 0 ? 0 : 1;
}

int WriteBlobs(int count) {
  HKEY key = nullptr;
  Expect(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Torn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
         0, "create");
  // Stops at the first failure, and does not start at all if the create failed.
  for (int i = 0; i < count && failures == 0; ++i) {
    // The contents depend on i, so successive writes to the same value can be told apart.
    std::vector<BYTE> data = BlobPattern(static_cast<uint32_t>(i));
    Expect(RegSetValueEx(key, u"Blob", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())), 0, "set blob");
  }
  RegCloseKey(key);
  return failures == 0 ? 0 : 1;
}

// Ends only by being killed or by a failed write, hence no successful return.
int WriteForever() {
  for (DWORD i = 0;; ++i) {
    if (WriteDword(u"Software\\Killed", u"Counter", i) != ERROR_SUCCESS) return 1;
    // Cycles through V0 to V49, so the number of values stays bounded: V3 gets 3, then 53, then
    // 103.
    if (WriteDword(u"Software\\Killed", u"V" + Wide(std::to_string(i % 50)), i) != ERROR_SUCCESS) return 1;
    // By now 21 rounds of two writes each have succeeded.
    if (i == 20) {
      std::printf("started\n");
      // Output to a pipe is buffered, so without the flush the waiting process might not see the
      // line.
      std::fflush(stdout);
    }
  }
}

// With data, Software\RO must already hold Value = 42. Without, the registry must read as empty
// and not as broken. The write checks after the branch apply to both.
int CheckReadOnly(bool hasData) {
  HKEY key = nullptr;
  WCHAR name[64];
  DWORD length = 64;
  if (hasData) {
    Expect(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\RO", 0, KEY_READ, &key), 0, "open for reading");
    DWORD value = 0, size = 4, type = 0;
    Expect(RegQueryValueEx(key, u"Value", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), 0, "query");
    Expect(static_cast<LONG>(value), 42, "value read");
    RegCloseKey(key);
    Expect(RegEnumKeyEx(HKEY_LOCAL_MACHINE, 0, name, &length, nullptr, nullptr, nullptr, nullptr), 0, "enumerate");
    // Refused at the open already, although the same key could be read just before.
    Expect(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\RO", 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED,
           "open for writing");
  } else {
    Expect(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND, "open missing");
    Expect(RegEnumKeyEx(HKEY_LOCAL_MACHINE, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS,
           "enumerate empty");
  }
  Expect(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\RO", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
         ERROR_ACCESS_DENIED, "create for all access");
  Expect(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
         ERROR_ACCESS_DENIED, "create a new key");
  DWORD one = 1;
  Expect(RegSetValueEx(HKEY_LOCAL_MACHINE, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED,
         "set");
  // The result code says only that access was denied; this text has to give the reason.
  if (RegistryStoreProblem().find("read-only") == std::string::npos) {
    std::fprintf(stderr, "no read-only explanation: '%s'\n", RegistryStoreProblem().c_str());
    ++failures;
  }
  Expect(RegDeleteValue(HKEY_LOCAL_MACHINE, u"X"), ERROR_ACCESS_DENIED, "delete value");
  Expect(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Software"), ERROR_ACCESS_DENIED, "delete key");
  // Must succeed even here, although every change is refused.
  Expect(RegFlushKey(HKEY_LOCAL_MACHINE), 0, "flush");
  return failures == 0 ? 0 : 1;
}

}  // namespace

// The size counts the command and its arguments, and must match exactly. Anything else exits with
// 2, which keeps a wrong call apart from the 1 of a failed check.
int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 3 && a[0] == "write-values") return WriteValues(a[1], std::atoi(a[2].c_str()));
  if (a.size() == 2 && a[0] == "write-blobs") return WriteBlobs(std::atoi(a[1].c_str()));
  if (a.size() == 1 && a[0] == "write-forever") return WriteForever();
  if (a.size() == 2 && a[0] == "check-read-only") return CheckReadOnly(a[1] == "1");
  std::fprintf(stderr, "registry_helper: unknown command\n");
  return 2;
}
