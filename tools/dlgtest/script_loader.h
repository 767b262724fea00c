// Reads a resource script file into resources.
#pragma once

#include <string>

#include "platform/windows/resource.h"

// False with a message naming the file (and the line, for a syntax error).
bool LoadResourceScript(const std::string& path, ResourceSet* resources, std::string* error);
