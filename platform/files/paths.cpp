#include "platform/files/paths.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "platform/base/codepage.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring case; the smallest one
// when several do, so the answer does not depend on directory order.
bool FindIgnoringCase(const std::string& dir, const std::string& name, std::string* found) {
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return false;
  std::u16string wanted = Utf8ToWide(name);
  std::vector<std::string> matches;
  while (dirent* entry = readdir(d)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (NamesEqualIgnoringCase(Utf8ToWide(candidate), wanted)) matches.push_back(candidate);
  }
  closedir(d);
  if (matches.empty()) return false;
  *found = *std::min_element(matches.begin(), matches.end());
  return true;
}

std::string ResolveIgnoringCase(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  // `out` always ends with '/' (or is empty for a relative path) before a part is added.
  std::string out = path.front() == '/' ? "/" : "";
  bool missing = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name = parts[i];
    if (!missing && name != "." && name != ".." && !Exists(out + name)) {
      std::string found;
      if (FindIgnoringCase(out.empty() ? "." : out, name, &found)) name = found;
      else missing = true;  // the rest cannot exist; keep it as written
    }
    out += name;
    if (i + 1 < parts.size()) out += '/';
  }
  if (path.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

}  // namespace

bool NamesEqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToUpperWide(a[i]) != ToUpperWide(b[i])) return false;
  }
  return true;
}

std::string DevicePathToHost(LPCWSTR devicePath) {
  if (devicePath == nullptr) return std::string();
  std::string host = WideToUtf8(devicePath);
  std::replace(host.begin(), host.end(), '\\', '/');
  if (host.empty() || Exists(host)) return host;
  return ResolveIgnoringCase(host);
}

CString HostPathToDevice(const std::string& hostPath) {
  std::u16string device = Utf8ToWide(hostPath);
  std::replace(device.begin(), device.end(), u'/', u'\\');
  return CString(device);
}
