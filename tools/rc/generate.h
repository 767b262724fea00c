// C++ source that registers a parsed resource set at start-up.
#pragma once

#include <string>

#include "platform/windows/resource.h"

namespace rc {

// `origin` names the script in the generated file's header comment.
std::string GenerateSource(const ResourceSet& set, const std::string& origin);

}  // namespace rc
