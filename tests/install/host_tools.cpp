/*
 * Looks programs up in the directories of $PATH, in order, and picks the manual page linter from
 * what it finds there.
 */
#include "tests/install/host_tools.h"

#include <unistd.h>

#include <cstdlib>

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t colon = dirs.find(':', at);
    std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    // Empty and relative entries are skipped, since their meaning depends on the current
    // directory.
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return std::string();
}

ManLinter FindManLinter() {
  if (std::string mandoc = FindOnPath("mandoc"); !mandoc.empty()) return {{mandoc, "-T", "lint"}};
  // With -z groff drops the formatted page, leaving only its warnings.
  if (std::string groff = FindOnPath("groff"); !groff.empty()) return {{groff, "-man", "-ww", "-z"}};
  return {};
}
