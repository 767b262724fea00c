/*
 * Loads a resource script from disk and hands its text to the rc parser. Input that cannot be a
 * UTF-8 script is turned away first, so the user gets a plain reason and not a syntax error. Every
 * failure fills the error text and returns false.
 */
#include "tools/dlgtest/script_loader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

bool ReadFile(const std::string& path, std::string* bytes, std::string* reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *reason = strerror(errno);
    return false;
  }
  std::ostringstream s;
  // An empty file sets the fail bit on the string stream, not on the input, so it still counts as
  // read.
  s << in.rdbuf();
  if (in.bad()) {
    *reason = "read error";
    return false;
  }
  *bytes = s.str();
  return true;
}

// Keeps the slash so a name can be appended directly: "res/app.rc" gives "res/", while "app.rc"
// gives an empty string and names stay relative to the working directory.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool LoadResourceScript(const std::string& path, ResourceSet* resources, std::string* error,
                        rc::ScriptSymbols* symbols) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    *error = path + " is a directory, not a resource script";
    return false;
  }
  std::string text, reason;
  if (!ReadFile(path, &text, &reason)) {
    *error = "cannot read " + path + ": " + reason;
    return false;
  }
  // Text has no NUL bytes; UTF-16 text has one in every other byte.
  const std::string_view head = std::string_view(text).substr(0, 4096);
  // Must precede the NUL check, which would call UTF-16 text a binary file.
  if (head.rfind("\xFF\xFE", 0) == 0 || head.rfind("\xFE\xFF", 0) == 0) {
    *error = path + " is UTF-16 text; resource scripts are read as UTF-8 (convert it, for example with iconv)";
    return false;
  }
  if (head.find('\0') != std::string_view::npos) {
    *error = path + " is a binary file, not a resource script";
    return false;
  }
  // Files the script names (its identifier header, icons) are beside it.
  const std::string folder = FolderOf(path);
  rc::FileLoader loader = [&folder](const std::string& name, std::string* bytes) {
    std::string ignored;
    return ReadFile(name.size() > 0 && name[0] == '/' ? name : folder + name, bytes, &ignored);
  };
  rc::ParseError parseError;
  if (!rc::ParseResourceScript(text, path, loader, resources, &parseError, symbols)) {
    *error = parseError.ToString();
    return false;
  }
  return true;
}
