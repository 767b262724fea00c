// Reads a resource script file into resources.
#pragma once

#include <string>

#include "platform/windows/resource.h"
#include "tools/rc/rc_script.h"

// False with a message naming the file (and the line, for a syntax error),
// also for a directory or a binary file given as the script. `symbols` (may
// be null) gets the names the script and its header define.
bool LoadResourceScript(const std::string& path, ResourceSet* resources, std::string* error,
                        rc::ScriptSymbols* symbols = nullptr);
