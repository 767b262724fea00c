#include "password/des.h"

#include <cstdint>

#include "password/des_tables.h"
#include "platform/base/secure_zero.h"

namespace {

using des_tables::kSp;

// Two words per round, in the order the block operation uses them. Each word
// holds four 6-bit subkey groups in the low bits of its bytes: the first word
// those for S-boxes 1, 3, 5, 7, the second those for 2, 4, 6, 8, from the most
// significant byte down.
uint32_t g_schedule[32];

inline uint32_t RotateRight(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }
inline uint32_t RotateLeft(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

inline uint32_t LoadBigEndian(const BYTE* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void StoreBigEndian(uint32_t v, BYTE* p) {
  p[0] = static_cast<BYTE>(v >> 24);
  p[1] = static_cast<BYTE>(v >> 16);
  p[2] = static_cast<BYTE>(v >> 8);
  p[3] = static_cast<BYTE>(v);
}

// Moves the bits of x (shifted right by `distance`) and y selected by `mask`
// across: the building block of the initial and final permutations.
inline void ExchangeBits(uint32_t& x, uint32_t& y, int distance, uint32_t mask) {
  uint32_t t = ((x >> distance) ^ y) & mask;
  y ^= t;
  x ^= t << distance;
}

// One half-round: `fed` (rotated left by one) goes through the round function
// with the two schedule words, the result changes `changed`.
inline void HalfRound(uint32_t& changed, uint32_t fed, const uint32_t* words) {
  // The groups of the first word pair with `fed` rotated right by 4; rotating
  // the schedule word left instead keeps that rotation off the path from one
  // round to the next, and the shifts below read the groups where they are.
  uint32_t a = fed ^ RotateLeft(words[0], 4);
  uint32_t b = fed ^ words[1];
  // Combined as a tree, not a chain: each round waits for the one before.
  uint32_t f1 = kSp[6][(a >> 4) & 0x3f] | kSp[4][(a >> 12) & 0x3f];
  uint32_t f2 = kSp[2][(a >> 20) & 0x3f] | kSp[0][RotateLeft(a, 4) & 0x3f];
  uint32_t f3 = kSp[7][b & 0x3f] | kSp[5][(b >> 8) & 0x3f];
  uint32_t f4 = kSp[3][(b >> 16) & 0x3f] | kSp[1][(b >> 24) & 0x3f];
  changed ^= (f1 | f2) | (f3 | f4);
}

}  // namespace

void DesSetKey(const BYTE* key, int direction) {
  // One byte per bit: the key setup runs once per password, clarity wins.
  BYTE chosen[56];
  BYTE rotated[56];
  for (int j = 0; j < 56; ++j) {
    int bit = des_tables::kPc1[j] - 1;
    chosen[j] = (key[bit >> 3] >> (bit & 7)) & 1;
  }

  uint32_t subkeys[32];
  for (int round = 0; round < 16; ++round) {
    int slot = direction == kDesDecrypt ? 15 - round : round;
    int shift = des_tables::kCumulativeShift[round];
    for (int j = 0; j < 28; ++j) {
      rotated[j] = chosen[(j + shift) % 28];
      rotated[28 + j] = chosen[28 + (j + shift) % 28];
    }
    uint32_t first = 0;   // subkey bits 1 to 24, bit 1 in bit 23
    uint32_t second = 0;  // subkey bits 25 to 48
    for (int j = 0; j < 24; ++j) {
      first |= uint32_t{rotated[des_tables::kPc2[j] - 1]} << (23 - j);
      second |= uint32_t{rotated[des_tables::kPc2[j + 24] - 1]} << (23 - j);
    }
    // Group k of the subkey is bits 6k-5..6k: groups 1-4 in `first`, 5-8 in `second`.
    auto group = [&](int k) -> uint32_t {
      uint32_t half = k <= 4 ? first : second;
      return (half >> (6 * (4 - ((k - 1) & 3)) - 6)) & 0x3f;
    };
    subkeys[2 * slot] = (group(1) << 24) | (group(3) << 16) | (group(5) << 8) | group(7);
    subkeys[2 * slot + 1] = (group(2) << 24) | (group(4) << 16) | (group(6) << 8) | group(8);
  }
  for (int i = 0; i < 32; ++i) g_schedule[i] = subkeys[i];

  // The locals hold the key's bits; do not leave them on the stack.
  SecureZeroMemory(chosen, sizeof chosen);
  SecureZeroMemory(rotated, sizeof rotated);
  SecureZeroMemory(subkeys, sizeof subkeys);
}

void DesProcessBlock(const BYTE* input, BYTE* output) {
  uint32_t left = LoadBigEndian(input);
  uint32_t right = LoadBigEndian(input + 4);

  // Initial permutation; afterwards both halves stay rotated left by one bit.
  ExchangeBits(left, right, 4, 0x0f0f0f0fu);
  ExchangeBits(left, right, 16, 0x0000ffffu);
  ExchangeBits(right, left, 2, 0x33333333u);
  ExchangeBits(right, left, 8, 0x00ff00ffu);
  right = RotateLeft(right, 1);
  ExchangeBits(left, right, 0, 0xaaaaaaaau);
  left = RotateLeft(left, 1);

  // The halves alternate roles, so no swap is needed between rounds.
  const uint32_t* words = g_schedule;
  for (int pair = 0; pair < 8; ++pair, words += 4) {
    HalfRound(left, right, words);
    HalfRound(right, left, words + 2);
  }

  right = RotateRight(right, 1);
  ExchangeBits(left, right, 0, 0xaaaaaaaau);
  left = RotateRight(left, 1);
  ExchangeBits(left, right, 8, 0x00ff00ffu);
  ExchangeBits(left, right, 2, 0x33333333u);
  ExchangeBits(right, left, 16, 0x0000ffffu);
  ExchangeBits(right, left, 4, 0x0f0f0f0fu);

  StoreBigEndian(right, output);
  StoreBigEndian(left, output + 4);
}
