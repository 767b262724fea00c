// Reads a whole host file with plain system calls. The window programs use it
// in place of the C++ streams, whose locale machinery would otherwise be
// linked into every program and paged in at start.
#pragma once

#include <cstddef>
#include <string>

// Reads the file at `path` into `bytes`. False when it cannot be opened or
// read, or holds more than `limit` bytes; `bytes` is then empty.
bool ReadHostFile(const std::string& path, std::string* bytes, size_t limit);
