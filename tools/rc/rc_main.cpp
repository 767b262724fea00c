// rc: compiles a resource script into C++ that the program links.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/rc/generate.h"
#include "tools/rc/rc_script.h"

namespace {

const char kUsage[] =
    "usage: rc --output FILE.cpp SCRIPT.rc\n"
    "Compiles a resource script (dialogs, string table, icons, #include of an\n"
    "identifier header) into a C++ source that registers the resources when the\n"
    "program starts. Files named in the script are read relative to it.\n";

// An empty file counts as read: inserting nothing sets the fail bit on `s`, while the result is
// taken from `in`.
bool ReadFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, script;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // An --output with nothing after it fails this test and is reported by the next branch as an
    // unknown option.
    if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "rc: unknown option '%s'\n%s", argv[i], kUsage);
      // Exit code 2 means a wrong command line, 1 a failure while reading, parsing or writing.
      return 2;
    } else if (script.empty()) {
      script = argv[i];
    } else {
      std::fprintf(stderr, "rc: more than one script given\n%s", kUsage);
      return 2;
    }
  }
  if (output.empty() || script.empty()) {
    std::fprintf(stderr, "rc: a script and --output are needed\n%s", kUsage);
    return 2;
  }
  std::string text;
  if (!ReadFile(script, &text)) {
    std::fprintf(stderr, "rc: cannot read '%s'\n", script.c_str());
    return 1;
  }
  // "res/app.rc" gives "res" and "app.rc" gives ".". For "/app.rc" the folder is empty, and the
  // '/' added by the loader makes it the root again.
  std::string folder = script.find('/') == std::string::npos ? "." : script.substr(0, script.find_last_of('/'));
  // Serves icons and includes alike. Names are resolved against the script's folder at every
  // depth, so an include inside a header in another folder is still looked up beside the script.
  rc::FileLoader loader = [&](const std::string& name, std::string* bytes) {
    return ReadFile(name.size() > 0 && name[0] == '/' ? name : folder + "/" + name, bytes);
  };
  ResourceSet set;
  rc::ParseError error;
  if (!rc::ParseResourceScript(text, script, loader, &set, &error)) {
    std::fprintf(stderr, "rc: %s\n", error.ToString().c_str());
    return 1;
  }
  // Without a '/' npos + 1 wraps to 0 and the whole name is kept.
  std::string source = rc::GenerateSource(set, script.substr(script.find_last_of('/') + 1));
  // Writing beside the target and renaming afterwards means a failed write leaves the previous
  // output untouched, and the build doesn't meet half a file.
  std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << source;
    // Closing flushes the buffer, so the test after it also sees errors from the last bytes.
    out.close();
    if (!out) {
      std::fprintf(stderr, "rc: cannot write '%s'\n", temp.c_str());
      std::remove(temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "rc: cannot replace '%s'\n", output.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
