// Self-checking value contents: a torn or mixed write cannot pass CheckBlob.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/wintypes.h"

// Generation n: 4 bytes of n, then a length that depends on n, filled with n's low byte.
inline std::vector<BYTE> BlobPattern(uint32_t n) {
  std::vector<BYTE> data(3000 + (n % 13) * 700, static_cast<BYTE>(n));
  for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(n >> (8 * i));
  return data;
}

inline bool CheckBlob(const BYTE* data, size_t size) {
  if (size < 4) return false;
  uint32_t n = data[0] | (uint32_t{data[1]} << 8) | (uint32_t{data[2]} << 16) | (uint32_t{data[3]} << 24);
  std::vector<BYTE> want = BlobPattern(n);
  if (want.size() != size) return false;
  for (size_t i = 4; i < size; ++i)
    if (data[i] != want[i]) return false;
  return true;
}
