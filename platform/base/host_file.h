// Reads a whole host file with plain system calls. The window programs use it
// in place of the C++ streams, whose locale machinery would otherwise be
// linked into every program and paged in at start.
#pragma once

#include <cstddef>
#include <string>

// Reads the file at `path` into `bytes`. False when it cannot be opened or
// read, is not a regular file (a FIFO, a device, a directory), or holds more
// than `limit` bytes; `bytes` is then empty. Never waits for a writer.
bool ReadHostFile(const std::string& path, std::string* bytes, size_t limit);
