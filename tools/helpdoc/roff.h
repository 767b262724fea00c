// Help text turned into man(7) markup.
#pragma once

#include <string>
#include <string_view>

#include "tools/helpdoc/help_text.h"

namespace helpdoc {

// Running text: backslashes and the hyphens of option names escaped, and a
// line that would start with a control character guarded.
std::string RoffText(std::string_view text);

// A synopsis form or an item's term: names to type in bold ("--set",
// "kalVNCCfg", "0"), placeholders that start with a capital in italics
// ("KEY", "SCRIPT.rc"), brackets, bars, '=' and "..." plain.
std::string RoffTerm(std::string_view term);

// One ".TP" paragraph per item.
std::string RoffList(const HelpList& list);

// Each synopsis form on a line of its own.
std::string RoffSynopsis(const HelpText& help);

}  // namespace helpdoc
