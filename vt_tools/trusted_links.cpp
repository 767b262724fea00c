#include "vt_tools/trusted_links.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/files/paths.h"

namespace {

// Links followed before a chain counts as a loop: the host's own limit.
constexpr int kMaxLinks = 40;

bool Trusted(const struct stat& link) { return link.st_uid == geteuid() || link.st_uid == 0; }

// Everything up to and including the last '/' ("" when there is none).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The text of the link at `path`; false when it cannot be read or is empty.
bool ReadLink(const std::string& path, std::string* text) {
  char buffer[PATH_MAX];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
  text->assign(buffer, static_cast<size_t>(n));
  return true;
}

// Names the entry `end` reached with its directory resolved, so the writer
// beside it and the later status calls need follow no link of the chain
// again; `end` if it cannot be named so.
VT_LinkEnd Finish(const std::string& end, VT_LinkEnd kind, CString* destination) {
  std::string directory = DirectoryOf(end);
  std::string name = end.substr(directory.size());
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) return VT_LinkEnd::kUnusable;
  std::unique_ptr<char, decltype(&free)> resolved(realpath(directory.empty() ? "." : directory.c_str(), nullptr), &free);
  if (!resolved) return VT_LinkEnd::kUnusable;
  std::string whole = resolved.get();
  if (whole.find('\\') != std::string::npos) return VT_LinkEnd::kUnusable;  // no device path names it
  if (whole.back() != '/') whole += '/';
  *destination = HostPathToDevice(whole + name);
  return kind;
}

}  // namespace

VT_LinkEnd VT_FollowTrustedLinks(const CString& path, CString* destination) {
  *destination = path;
  std::string current = DevicePathToHost(path);
  for (int followed = 0;; ++followed) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) {
      if (followed == 0) return VT_LinkEnd::kAtPath;
      // A dangling link; any other failure leaves unknown where it leads.
      return errno == ENOENT ? Finish(current, VT_LinkEnd::kMissing, destination) : VT_LinkEnd::kUnusable;
    }
    if (!S_ISLNK(st.st_mode)) return followed == 0 ? VT_LinkEnd::kAtPath : Finish(current, VT_LinkEnd::kExisting, destination);
    if (!Trusted(st)) return VT_LinkEnd::kAtPath;
    std::string text;
    if (followed == kMaxLinks || !ReadLink(current, &text)) return VT_LinkEnd::kUnusable;
    current = text.front() == '/' ? text : DirectoryOf(current) + text;
  }
}
