/*
 * Turns the argument list into a checked Command, or into a one-line error, before the registry is
 * touched. ParseCommandLine picks the verb from args[0], looks for a help request, then sorts the
 * rest into options and positional arguments by the matching kVerbs row. Once the count of
 * positionals fits, the first becomes the file name for import and otherwise goes through
 * ParseKeyName, which splits it into root and path. No state is kept between calls; kTypes is the
 * constant table behind both directions of the type name conversion.
 */
#include "tools/reg/reg_args.h"

#include <cstdio>

#include "platform/base/codepage.h"
#include "platform/registry/key_names.h"

namespace regtool {

namespace {

// The types /t accepts. TypeFromName and TypeName both read this table, but the invalid-type
// message in ParseCommandLine spells the names out again and has to be kept in step.
const struct {
  const char* name;
  DWORD type;
} kTypes[] = {
    {"REG_SZ", REG_SZ},       {"REG_EXPAND_SZ", REG_EXPAND_SZ}, {"REG_MULTI_SZ", REG_MULTI_SZ},
    {"REG_DWORD", REG_DWORD}, {"REG_QWORD", REG_QWORD},         {"REG_BINARY", REG_BINARY},
    {"REG_NONE", REG_NONE},
};

// Changes only ASCII letters, so the bytes of a multi-byte UTF-8 character pass through unaltered
// whatever the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// "/v" and "-v" alike, any case; empty for an argument that is not an option.
std::string Option(const std::string& arg) {
  // A lone "/" or "-" yields the empty string, which IsOptionName refuses, so it ends up as a
  // positional argument. Only one leading character is cut: "--help" becomes "-help".
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return std::string();
  return Lower(arg.substr(1));
}

// Knows the options of all verbs together and expects lower case. Whether the verb at hand takes
// the option is tested later, which lets ParseCommandLine tell a misplaced option from an unknown
// one.
bool IsOptionName(const std::string& o) {
  for (const char* name : {"v", "ve", "va", "t", "d", "f", "y", "s"})
    if (o == name) return true;
  return false;
}

// "/x" or "-zz": short and no path in it.
bool LooksLikeOption(const std::string& arg) {
  // "/zz" counts as an option, while "/a/b" and "/x.r" hold a separator or a dot after the first
  // character and do not.
  return arg.size() >= 2 && arg.size() <= 4 && (arg[0] == '/' || arg[0] == '-') &&
         arg.find_first_of("/.\\", 1) == std::string::npos;
}

// What is wrong with the first part of a key name that names no root key.
// A shell eats unquoted backslashes ("HKLM\\Software" arrives as
// "HKLMSoftware"), and people used to other tools write forward slashes.
std::string RootProblem(std::u16string_view root) {
  const std::string example = "quote the key, for example reg query 'HKLM\\Software\\Veltrona'";
  if (root.find(u'/') != std::u16string_view::npos)
    return "key names are separated by backslashes, not slashes; " + example;
  for (const char16_t* name : {u"HKEY_LOCAL_MACHINE", u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_USERS",
                               u"HKLM", u"HKCR", u"HKCU", u"HKU"}) {
    std::u16string_view prefix(name);
    // The strict size test asks for text after the root name: "HKLMSoftware" has 12 characters
    // against 4 for "HKLM", so the eight left over point to lost backslashes.
    if (root.size() > prefix.size() && winreg_detail::NamesEqual(root.substr(0, prefix.size()), prefix))
      return "it has no backslashes (a shell removes them from a key that is not quoted); " + example;
  }
  return "it must start with HKLM, HKCR, HKCU, HKU or their full names (HKEY_LOCAL_MACHINE ...)";
}

}  // namespace

bool TypeFromName(std::u16string_view name, DWORD* type) {
  for (const auto& t : kTypes) {
    if (winreg_detail::NamesEqual(name, Utf8ToWide(t.name))) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

std::string TypeName(DWORD type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  // These two can be shown but not given to /t, as they are absent from kTypes. A type without a
  // name comes out as hex.
  if (type == REG_DWORD_BIG_ENDIAN) return "REG_DWORD_BIG_ENDIAN";
  if (type == REG_LINK) return "REG_LINK";
  char text[24];
  std::snprintf(text, sizeof text, "0x%X", type);
  return text;
}

bool ParseKeyName(std::u16string_view text, KeyName* key, std::string* error) {
  while (!text.empty() && text.back() == u'\\') text.remove_suffix(1);
  // Without a backslash, slash is npos and substr takes the whole text as the root, so "HKLM"
  // gives an empty sub. Trailing backslashes are gone by now, so "HKLM\" does the same.
  size_t slash = text.find(u'\\');
  std::u16string_view root = text.substr(0, slash);
  key->root = winreg_detail::RootKeyFromName(root);
  if (key->root == nullptr) {
    *error = "Invalid key name \"" + WideToUtf8(text) + "\": " + RootProblem(root);
    return false;
  }
  key->sub = slash == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(slash + 1));
  // Must come before SplitKeyPath, which gets c_str(): a C string ends at the first U+0000, so the
  // rest of the name would go unchecked.
  if (key->sub.find(u'\0') != std::u16string::npos) {
    // Shown as \0, which a message line can carry.
    std::u16string shown;
    for (char16_t ch : text) shown += ch == 0 ? std::u16string(u"\\0") : std::u16string(1, ch);
    *error = "Invalid key name \"" + WideToUtf8(shown) + "\": a key name cannot hold the character U+0000";
    return false;
  }
  std::vector<std::u16string> names;
  LONG rc = winreg_detail::SplitKeyPath(key->sub.c_str(), &names);
  if (rc == ERROR_INVALID_PARAMETER) {
    *error = "Invalid key name \"" + WideToUtf8(text) + "\": a key name between backslashes is longer than " +
             std::to_string(kRegMaxKeyNameLength) + " characters";
    return false;
  }
  if (rc != ERROR_SUCCESS) {
    *error = "Invalid key name \"" + WideToUtf8(text) + "\": it has an empty key name between backslashes";
    return false;
  }
  key->full = winreg_detail::RootKeyName(key->root) + (key->sub.empty() ? u"" : u"\\" + key->sub);
  return true;
}

bool ParseCommandLine(const std::vector<std::string>& args, Command* c, std::string* error) {
  *c = Command();
  if (args.empty()) {
    *error = "Invalid syntax: a verb is missing";
    return false;
  }
  std::string verb = Lower(args[0]);
  // The reset above left verb at kHelp, so returning true here already asks for the general help.
  if (verb == "--help" || verb == "-h" || verb == "/?" || verb == "-?") return true;
  if (verb == "--version") {
    c->verb = Verb::kVersion;
    return true;
  }
  const struct {
    const char* name;
    Verb verb;
    int positional;  // arguments before the options
    const char* options;
  } kVerbs[] = {
      {"query", Verb::kQuery, 1, "v ve s"},          {"add", Verb::kAdd, 1, "v ve t d f"},
      {"delete", Verb::kDelete, 1, "v ve va f"},     {"export", Verb::kExport, 2, "y"},
      {"import", Verb::kImport, 1, ""},
  };
  // Starts at the query row so that form is never null; the comparison after the loop finds out
  // whether a row really matched.
  const auto* form = &kVerbs[0];
  for (const auto& v : kVerbs)
    if (verb == v.name) form = &v;
  if (verb != form->name) {
    *error = "Invalid syntax: unknown verb \"" + args[0] + "\"; the verbs are query, add, delete, export and import";
    return false;
  }
  // Help is looked for ahead of the real parse, so "add /?" works without a key name. c->verb is
  // still kHelp here, and helpFor names the verb to explain.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string o = Option(args[i]);
    if (o == "?" || o == "-help") {
      c->helpFor = form->verb;
      return true;
    }
  }
  c->verb = form->verb;
  std::vector<std::string> positional;
  // The spaces at both ends let an option be searched as a whole word, so "v" does not match
  // inside "ve".
  std::string allowed = std::string(" ") + form->options + " ";
  bool seenValueChoice = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // Host paths start with "/" too: only the option names count as options.
    std::string o = Option(args[i]);
    if (!IsOptionName(o)) {
      if (LooksLikeOption(args[i])) {
        *error = "Invalid syntax: unknown option " + args[i];
        return false;
      }
      positional.push_back(args[i]);
      continue;
    }
    if (allowed.find(" " + o + " ") == std::string::npos) {
      *error = "Invalid syntax: " + args[i] + " is not an option of reg " + form->name;
      return false;
    }
    bool takesArgument = o == "v" || o == "t" || o == "d";
    // The next argument is taken as it is, even if it starts with "-" or "/", so "/d -1" passes
    // "-1" on as data.
    if (takesArgument && i + 1 == args.size()) {
      *error = "Invalid syntax: " + args[i] + " needs " + (o == "v" ? "a value name" : o == "t" ? "a type" : "data");
      return false;
    }
    if (o == "v" || o == "ve" || o == "va") {
      if (seenValueChoice) {
        *error = "Invalid syntax: give only one of /v, /ve and /va";
        return false;
      }
      seenValueChoice = true;
      if (o == "va") c->allValues = true;
      else c->hasValueName = true;
      if (o == "v") c->valueName = Utf8ToWide(args[++i]);
    } else if (o == "t") {
      // ++i comes first, so args[i] in the message below is the type text and not "/t".
      if (!TypeFromName(Utf8ToWide(args[++i]), &c->type)) {
        *error = "Invalid type \"" + args[i] +
                 "\": use REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY or REG_NONE";
        return false;
      }
      c->hasType = true;
    } else if (o == "d") {
      c->data = Utf8ToWide(args[++i]);
      c->hasData = true;
    } else if (o == "f") {
      c->force = true;
    } else if (o == "y") {
      c->overwriteFile = true;
    } else if (o == "s") {
      c->recurse = true;
    }
  }
  // Counted only after the whole line is read, since options and positionals may come in mixed
  // order.
  if (static_cast<int>(positional.size()) != form->positional) {
    const char* what = form->verb == Verb::kImport ? "a file name" : form->verb == Verb::kExport ? "a key name and a file name" : "a key name";
    *error = std::string("Invalid syntax: reg ") + form->name + " takes " + what +
             (positional.size() > static_cast<size_t>(form->positional) ? "; too many arguments given" : "");
    return false;
  }
  if (form->verb == Verb::kImport) {
    c->file = positional[0];
    return true;
  }
  if (!ParseKeyName(Utf8ToWide(positional[0]), &c->key, error)) return false;
  if (form->verb == Verb::kExport) c->file = positional[1];
  return true;
}

}  // namespace regtool
