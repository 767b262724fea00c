// Where the initial and final permutations take each bit from, for a routine
// that moves bits with VPSHUFBITQMB: bit n of its result is the bit of the
// source numbered by byte n of an index vector. Derived at compile time from
// the permutations the other routines compute. Private to the cipher.
#pragma once

#include <cstdint>

#include "password/des_tables.h"

namespace des_shuffle {

// Byte n: the source bit that becomes bit n; `used`: the bits that have one
// (the others stay clear).
struct BitSources {
  alignas(64) uint8_t bit[64];
  uint64_t used;
};

// The initial permutation into the round's expanded form. With the block read
// least significant byte first, bit i of column c (1 the most significant
// bit of a byte) is bit 8i + 8 - c; the left half has the even columns from
// column 8 up (bit 8q + i from block bit 8i + 2q) and the right half the odd
// ones (8i + 2q + 1).
constexpr BitSources InitialToExpanded(int oddColumns) {
  BitSources s{};
  for (int p = 0; p < 32; ++p) {
    int blockBit = 8 * (p % 8) + 2 * (p / 8) + oddColumns;
    uint64_t expanded = des_tables::Expand(uint32_t{1} << p);
    for (int m = 0; m < 64; ++m) {
      if ((expanded >> m) & 1) {
        s.bit[m] = static_cast<uint8_t>(blockBit);
        s.used |= uint64_t{1} << m;
      }
    }
  }
  return s;
}

// The final permutation from one expanded half: its inverse, taking each bit
// of the half from one of its copies in the expanded form. The right half
// (after the last round, before the swap) gives the even columns.
constexpr BitSources FinalFromExpanded(int oddColumns) {
  BitSources s{};
  for (int o = 0; o < 64; ++o) {
    int column = o % 8;
    if ((column & 1) != oddColumns) continue;
    int p = 8 * (column / 2) + o / 8;
    for (int m = 0; m < 64; ++m) {
      if (des_tables::Contract(uint64_t{1} << m) == uint32_t{1} << p) {
        s.bit[o] = static_cast<uint8_t>(m);
        s.used |= uint64_t{1} << o;
        break;
      }
    }
  }
  return s;
}

inline constexpr BitSources kLeftIn = InitialToExpanded(0);
inline constexpr BitSources kRightIn = InitialToExpanded(1);
inline constexpr BitSources kFromRight = FinalFromExpanded(0);
inline constexpr BitSources kFromLeft = FinalFromExpanded(1);

static_assert((kFromRight.used | kFromLeft.used) == ~uint64_t{0} && (kFromRight.used & kFromLeft.used) == 0,
              "every output bit comes from exactly one half");

}  // namespace des_shuffle
