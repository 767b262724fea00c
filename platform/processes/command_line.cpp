/*
 * Splits a command line into a program and its arguments by scanning the text once from left to
 * right. Split settles the program first, asking the resolver about candidate names, and hands
 * whatever follows to SplitArguments, which never consults the resolver.
 */
#include "platform/processes/command_line.h"

namespace processes {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// No host file has a longer path or name, so longer prefixes are not looked up
// (each look-up may read a directory: unbounded, a long line took minutes).
constexpr size_t kLongestPath = 4095;
constexpr size_t kLongestName = 255;

bool MayNameAFile(std::u16string_view candidate) {
  if (candidate.size() > kLongestPath) return false;
  size_t separator = candidate.find_last_of(u"\\/");
  // For "C:\ab" the size is 5 and the separator is at 2, which leaves a last name of 2 characters.
  size_t name = separator == std::u16string_view::npos ? candidate.size() : candidate.size() - separator - 1;
  return name <= kLongestName;
}

}  // namespace

std::vector<std::u16string> SplitArguments(std::u16string_view text) {
  std::vector<std::u16string> out;
  size_t i = 0;
  const size_t n = text.size();
  for (;;) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) break;
    std::u16string arg;
    bool quoted = false;
    // Blanks end an argument only outside quotes; an unclosed quote runs to the end of the text.
    while (i < n && (quoted || !IsBlank(text[i]))) {
      if (text[i] == u'\\') {
        size_t slashes = 0;
        while (i < n && text[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < n && text[i] == u'"') {
          // Three backslashes before a quote add one backslash and a literal quote; four add two,
          // and the quote then opens or closes quoting.
          arg.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            arg += u'"';
            ++i;
          }
          // An even run leaves the quote to the quoting rule below.
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (text[i] == u'"') {
        // Must come before the toggle below, or the doubled quote would close and reopen quoting
        // and the literal quote would be lost.
        if (quoted && i + 1 < n && text[i + 1] == u'"') {
          arg += u'"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += text[i++];
    }
    // Added even when empty, so a bare "" counts as an argument.
    out.push_back(std::move(arg));
  }
  return out;
}

SplitCommandLine Split(std::u16string_view line, const ProgramResolver& resolve) {
  SplitCommandLine result;
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size()) return result;

  if (line[i] == u'"') {
    size_t close = line.find(u'"', i + 1);
    size_t end = close == std::u16string_view::npos ? line.size() : close;
    std::u16string name(line.substr(i + 1, end - i - 1));
    std::u16string found = resolve(name);
    result.program = found.empty() ? name : found;
    // Without a closing quote the name took the whole line and no arguments remain.
    size_t rest = close == std::u16string_view::npos ? line.size() : close + 1;
    result.arguments = SplitArguments(line.substr(rest));
    return result;
  }

  // Unquoted: the shortest blank-separated prefix that names a file wins.
  size_t start = i;
  // Remembers where the first word ends, for the fallback when no prefix resolves.
  size_t firstEnd = std::u16string_view::npos;
  size_t pos = start;
  for (;;) {
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    std::u16string_view candidate = line.substr(start, pos - start);
    if (firstEnd == std::u16string_view::npos) firstEnd = pos;
    // Prefixes only grow, so the search can stop here. A last name that is too long skips just
    // this prefix, since a later separator may start a shorter one.
    if (candidate.size() > kLongestPath) break;
    if (MayNameAFile(candidate)) {
      std::u16string found = resolve(std::u16string(candidate));
      if (!found.empty()) {
        result.program = found;
        result.arguments = SplitArguments(line.substr(pos));
        return result;
      }
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) break;
  }
  result.program = std::u16string(line.substr(start, firstEnd - start));
  result.arguments = SplitArguments(line.substr(firstEnd));
  return result;
}

}  // namespace processes
