// The standard DES tables and the combined S-box/permutation tables derived
// from them at compile time. Private to the cipher.
#pragma once

#include <array>
#include <cstdint>

namespace des_tables {

// Permuted choice 1: key bit (1-based) for each of the 56 schedule positions.
inline constexpr uint8_t kPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

// Left rotation of both key halves before round i, counted from the start.
inline constexpr uint8_t kCumulativeShift[16] = {1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25, 27, 28};

// Permuted choice 2: schedule position (1-based) for each of the 48 subkey bits.
inline constexpr uint8_t kPc2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

// S-boxes S1 to S8: four rows of sixteen columns each.
inline constexpr uint8_t kSBox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Permutation P: input bit (1-based, bit 1 most significant) for each output bit.
inline constexpr uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

constexpr uint32_t RotateLeft(uint32_t v, int n) { return (v << n) | (v >> ((32 - n) & 31)); }
constexpr uint32_t RotateRight(uint32_t v, int n) { return (v >> n) | (v << ((32 - n) & 31)); }

// The round works on halves in expanded form: the eight overlapping 6-bit
// groups the expansion E takes from a half. S-box k reads group k. Taken a
// byte a group, the groups are, from byte 0 to 7: 7, 5, 3, 1, 8, 6, 4, 2, so
// that each set of four is one rotation of the half away.
inline constexpr int kGroupOfByte[8] = {7, 5, 3, 1, 8, 6, 4, 2};
inline constexpr uint32_t kGroupBits = 0x3f3f3f3fu;

// The round keeps the groups closer: every 16-bit quarter of the word holds
// two groups in its low 12 bits, the group of the even byte at the bottom and
// that of the odd byte above it. So the round takes the group at the bottom
// with an AND, the one above it with an AND as well (64 times the group: the
// table for it has one entry to a 64-byte line), the top quarter, both groups
// at once, with a shift (the index of kRoundTables.pair), and the middle
// quarters after one rotation each. Shifts and rotations are what the
// processor runs on fewest ports.
inline constexpr int kPairShift = 48;
inline constexpr uint64_t kEvenGroups = 0x003f003f003f003full;  // a byte a group, even bytes
inline constexpr uint64_t kOddGroups = kEvenGroups << 8;

// From a byte a group to the round's places, and back.
constexpr uint64_t Place(uint64_t bytes) { return (bytes & kEvenGroups) | ((bytes & kOddGroups) >> 2); }
constexpr uint64_t Unplace(uint64_t placed) { return (placed & kEvenGroups) | ((placed << 2) & kOddGroups); }

// Expanded form of a half (bit 1 of the standard most significant). E is only
// a copy of bits, so it commutes with XOR: the round can stay in this form.
constexpr uint64_t Expand(uint32_t half) {
  return Place(uint64_t{RotateRight(half, 3) & kGroupBits} | (uint64_t{RotateLeft(half, 1) & kGroupBits} << 32));
}

// Back from the expanded form: between them, the two sets of groups hold
// every bit of the half, and where they overlap they agree.
constexpr uint32_t Contract(uint64_t expanded) {
  uint64_t bytes = Unplace(expanded);
  return RotateLeft(static_cast<uint32_t>(bytes), 3) | RotateRight(static_cast<uint32_t>(bytes >> 32), 1);
}

// Entry x of table j: the S-box of the group in byte j for the 6-bit input x
// (row from the outer bits, column from the middle four), placed in its
// nibble, passed through P, in expanded form. Different S-boxes give
// different bits, so a round combines its eight entries with XOR or OR alike.
constexpr std::array<std::array<uint64_t, 64>, 8> MakeSpTables() {
  std::array<std::array<uint64_t, 64>, 8> tables{};
  for (int j = 0; j < 8; ++j) {
    int k = kGroupOfByte[j] - 1;
    for (int x = 0; x < 64; ++x) {
      int row = ((x >> 4) & 2) | (x & 1);
      int column = (x >> 1) & 15;
      uint32_t sOut = static_cast<uint32_t>(kSBox[k][row * 16 + column]) << (28 - 4 * k);
      uint32_t permuted = 0;
      for (int i = 0; i < 32; ++i) {
        if ((sOut >> (32 - kP[i])) & 1u) permuted |= 1u << (31 - i);
      }
      tables[j][x] = Expand(permuted);
    }
  }
  return tables;
}

inline constexpr std::array<std::array<uint64_t, 64>, 8> kSp = MakeSpTables();

// What a round reads, in one object so that one register addresses all of
// it. The groups of bytes 0, 2 and 4 index `low` as they are. Those of bytes
// 1, 3 and 5 come as 64 times the group, so their entries are one to a line
// of `high` (the rest of each line unused). The groups of bytes 6 and 7 index
// `pair` together: one load instead of two in every round, which the round
// is short of (its loads queue for the processor's load ports). 37.5 KiB in
// all: it fits in a 48 KiB first-level data cache, not in a 32 KiB one.
struct RoundTables {
  uint64_t low[3][64];
  uint64_t high[64][8];
  uint64_t pair[4096];
};

constexpr RoundTables MakeRoundTables() {
  RoundTables tables{};
  for (int j = 0; j < 3; ++j) {
    for (int x = 0; x < 64; ++x) {
      tables.low[j][x] = kSp[2 * j][x];
      tables.high[x][j] = kSp[2 * j + 1][x];
    }
  }
  for (int i = 0; i < 4096; ++i) tables.pair[i] = kSp[6][i & 63] ^ kSp[7][i >> 6];
  return tables;
}
alignas(64) inline constexpr RoundTables kRoundTables = MakeRoundTables();

// A mistyped table entry would go unnoticed until a known-answer test fails;
// these catch it at compile time.
constexpr bool IsPermutation(const uint8_t* values, int count, int first) {
  uint64_t seen = 0;
  for (int i = 0; i < count; ++i) {
    int v = values[i] - first;
    if (v < 0 || v >= count || ((seen >> v) & 1u)) return false;
    seen |= uint64_t{1} << v;
  }
  return true;
}

constexpr bool SBoxRowsArePermutations() {
  for (const auto& box : kSBox) {
    for (int row = 0; row < 4; ++row) {
      if (!IsPermutation(box + row * 16, 16, 0)) return false;
    }
  }
  return true;
}

static_assert(IsPermutation(kP, 32, 1), "P must be a permutation");
static_assert(SBoxRowsArePermutations(), "every S-box row must be a permutation of 0..15");
static_assert(Unplace(Place(0x3f003f003f003f00ull)) == 0x3f003f003f003f00ull &&
                  Place(0x3f3f3f3f3f3f3f3full) == ((uint64_t{0xfff} << 48) | (uint64_t{0xfff} << 32) | (0xfffu << 16) | 0xfffu),
              "two groups to a quarter, side by side");
static_assert(Contract(Expand(0x80000001u)) == 0x80000001u && Contract(Expand(0x12345678u)) == 0x12345678u,
              "the expanded form must keep every bit of a half");

}  // namespace des_tables
