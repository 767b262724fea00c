#include "tools/dlgtest/script_loader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/rc/rc_script.h"

namespace {

bool ReadFile(const std::string& path, std::string* bytes, std::string* reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *reason = strerror(errno);
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) {
    *reason = "read error";
    return false;
  }
  *bytes = s.str();
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool LoadResourceScript(const std::string& path, ResourceSet* resources, std::string* error) {
  std::string text, reason;
  if (!ReadFile(path, &text, &reason)) {
    *error = "cannot read " + path + ": " + reason;
    return false;
  }
  // Files the script names (its identifier header, icons) are beside it.
  const std::string folder = FolderOf(path);
  rc::FileLoader loader = [&folder](const std::string& name, std::string* bytes) {
    std::string ignored;
    return ReadFile(name.size() > 0 && name[0] == '/' ? name : folder + name, bytes, &ignored);
  };
  rc::ParseError parseError;
  if (!rc::ParseResourceScript(text, path, loader, resources, &parseError)) {
    *error = parseError.ToString();
    return false;
  }
  return true;
}
