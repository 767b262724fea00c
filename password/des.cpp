#include "password/des.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "password/des_shuffle_tables.h"
#include "password/des_tables.h"
#include "platform/base/secure_zero.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUINTARA_DES_BMI2 1
#include <immintrin.h>
#endif

namespace {

using des_tables::Contract;
using des_tables::Expand;
using des_tables::RotateLeft;
using des_tables::RotateRight;

// The subkeys in expanded form (the six bits of group k where the expanded
// half has group k), arranged so that no round XORs a subkey on the path
// from one round to the next: the value carried between rounds is a half
// already XORed with the next round's subkey, and the value two rounds back
// changes its subkey by `cross[i]` (the subkeys before and after round i)
// while round i waits for its table entries. `first` enters with the right
// half, `last` takes the left half's off at the end.
struct Schedule {
  uint64_t first;
  uint64_t cross[16];
  uint64_t last;
};
Schedule g_schedule;

inline uint32_t LoadBigEndian(const BYTE* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void StoreBigEndian(uint32_t v, BYTE* p) {
  p[0] = static_cast<BYTE>(v >> 24);
  p[1] = static_cast<BYTE>(v >> 16);
  p[2] = static_cast<BYTE>(v >> 8);
  p[3] = static_cast<BYTE>(v);
}

// Where a round finds its indices in the keyed expanded half: the group at
// the bottom of a quarter, and 64 times the group above it (see RoundTables).
constexpr uint64_t kBottomGroup = 0x3f;
constexpr uint64_t kUpperGroup = 0xfc0;

// The entry of `high` column `column` for an index that is 64 times the group.
inline uint64_t HighEntry(int column, uint64_t index) { return des_tables::kRoundTables.high[index >> 6][column]; }

// One round: the table entries of the keyed expanded half `keyed`, XORed into
// `carried`. The entries of the indices taken with one instruction (the
// bottom quarter, the pair at the top) arrive first and are combined with
// `carried` (ready long before) while the other four arrive.
struct PortableRound {
  static uint64_t Run(uint64_t keyed, uint64_t carried) {
    const des_tables::RoundTables& t = des_tables::kRoundTables;
    uint64_t q1 = keyed >> 16;
    uint64_t q2 = keyed >> 32;
    uint64_t early = (t.low[0][keyed & kBottomGroup] ^ HighEntry(0, keyed & kUpperGroup)) ^
                     (t.pair[keyed >> des_tables::kPairShift] ^ carried);
    uint64_t middle = t.low[1][q1 & kBottomGroup] ^ HighEntry(1, q1 & kUpperGroup);
    uint64_t late = t.low[2][q2 & kBottomGroup] ^ HighEntry(2, q2 & kUpperGroup);
    return (early ^ middle) ^ late;
  }
};

#ifdef QUINTARA_DES_BMI2

// The round above, written out so that the processor runs it as laid out:
// three shifts (SHRX for the pair, RORX for each middle quarter; both write a
// new register, and only two ports run shifts), every other index one ANDN
// against a mask held in a register (any port, no copy first), the entries
// combined in the order they can arrive. Left to itself a compiler copies
// before shifting, spills the shift count and re-chains the XORs.
struct Bmi2Round {
  static __attribute__((always_inline)) inline uint64_t Run(uint64_t keyed, uint64_t carried) {
    using des_tables::RoundTables;
    uint64_t by = des_tables::kPairShift;
    uint64_t notBottom = ~kBottomGroup, notUpper = ~kUpperGroup;
    uint64_t q1, q2, i0, i1, i2, i4, pair;
    __asm__(
        "shrx %[by], %[keyed], %[pair]\n\t"
        "rorx $16, %[keyed], %[q1]\n\t"
        "andn %[keyed], %[notBottom], %[i0]\n\t"
        "andn %[keyed], %[notUpper], %[i1]\n\t"
        "rorx $32, %[keyed], %[q2]\n\t"
        "xor %c[pair0](%[t],%[pair],8), %[carried]\n\t"
        "mov %c[low0](%[t],%[i0],8), %[i0]\n\t"
        "xor %c[high0](%[t],%[i1]), %[i0]\n\t"
        "andn %[q1], %[notBottom], %[i2]\n\t"
        "andn %[q1], %[notUpper], %[q1]\n\t"
        "andn %[q2], %[notBottom], %[i4]\n\t"
        "andn %[q2], %[notUpper], %[q2]\n\t"
        "xor %[i0], %[carried]\n\t"
        "mov %c[low1](%[t],%[i2],8), %[i2]\n\t"
        "xor %c[high1](%[t],%[q1]), %[i2]\n\t"
        "mov %c[low2](%[t],%[i4],8), %[i4]\n\t"
        "xor %c[high2](%[t],%[q2]), %[i4]\n\t"
        "xor %[i2], %[carried]\n\t"
        "xor %[i4], %[carried]"
        : [carried] "+r"(carried), [q1] "=&r"(q1), [q2] "=&r"(q2), [i0] "=&r"(i0), [i1] "=&r"(i1),
          [i2] "=&r"(i2), [i4] "=&r"(i4), [pair] "=&r"(pair)
        : [keyed] "r"(keyed), [by] "r"(by), [notBottom] "r"(notBottom), [notUpper] "r"(notUpper),
          [t] "r"(&des_tables::kRoundTables),
          [low0] "i"(offsetof(RoundTables, low[0])), [low1] "i"(offsetof(RoundTables, low[1])),
          [low2] "i"(offsetof(RoundTables, low[2])), [high0] "i"(offsetof(RoundTables, high[0][0])),
          [high1] "i"(offsetof(RoundTables, high[0][1])), [high2] "i"(offsetof(RoundTables, high[0][2])),
          [pair0] "i"(offsetof(RoundTables, pair))
        : "cc");
    return carried;
  }
};

#endif

// The sixteen rounds on expanded halves; `left` and `right` come back as the
// expanded halves of the output of the last round, before the final swap.
template <typename Round>
__attribute__((always_inline)) inline void Rounds(uint64_t& left, uint64_t& right) {
  const Schedule& s = g_schedule;
  uint64_t older = left;             // the half two rounds back, keyed as it must be next
  uint64_t newer = right ^ s.first;  // the half the next round reads
#pragma GCC unroll 8
  for (int i = 0; i < 16; i += 2) {
    older = Round::Run(newer, older ^ s.cross[i]);
    newer = Round::Run(older, newer ^ s.cross[i + 1]);
  }
  left = older ^ s.last;
  right = newer;
}

// Moves the bits of x (shifted right by `distance`) and y selected by `mask`
// across: the building block of the portable initial and final permutations.
inline void ExchangeBits(uint32_t& x, uint32_t& y, int distance, uint32_t mask) {
  uint32_t t = ((x >> distance) ^ y) & mask;
  y ^= t;
  x ^= t << distance;
}

void ProcessBlockPortable(const BYTE* input, BYTE* output) {
  uint32_t left = LoadBigEndian(input);
  uint32_t right = LoadBigEndian(input + 4);

  // Initial permutation, which leaves both halves rotated left by one bit.
  ExchangeBits(left, right, 4, 0x0f0f0f0fu);
  ExchangeBits(left, right, 16, 0x0000ffffu);
  ExchangeBits(right, left, 2, 0x33333333u);
  ExchangeBits(right, left, 8, 0x00ff00ffu);
  right = RotateLeft(right, 1);
  ExchangeBits(left, right, 0, 0xaaaaaaaau);
  left = RotateLeft(left, 1);

  uint64_t l = Expand(RotateRight(left, 1));
  uint64_t r = Expand(RotateRight(right, 1));
  Rounds<PortableRound>(l, r);
  // The final permutation below also swaps the halves.
  left = RotateLeft(Contract(l), 1);
  right = RotateLeft(Contract(r), 1);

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

#ifdef QUINTARA_DES_BMI2

// Bit (8 - c) of every byte: the bit in column c (1 the most significant) of
// each block byte, with the block read least significant byte first.
constexpr uint64_t Column(int c) { return 0x0101010101010101ull << (8 - c); }

// The initial permutation takes the even columns, bytes from the last to the
// first, as the left half and the odd columns as the right; one PEXT gathers a
// column in that order, and the final permutation puts them back with PDEP.
__attribute__((target("bmi2"))) void ProcessBlockBmi2(const BYTE* input, BYTE* output) {
  uint64_t block;
  std::memcpy(&block, input, 8);
  // x86 keeps the first byte least significant.
  uint64_t left = (_pext_u64(block, Column(2)) << 24) | (_pext_u64(block, Column(4)) << 16) |
                  (_pext_u64(block, Column(6)) << 8) | _pext_u64(block, Column(8));
  uint64_t right = (_pext_u64(block, Column(1)) << 24) | (_pext_u64(block, Column(3)) << 16) |
                   (_pext_u64(block, Column(5)) << 8) | _pext_u64(block, Column(7));

  uint64_t l = Expand(static_cast<uint32_t>(left));
  uint64_t r = Expand(static_cast<uint32_t>(right));
  Rounds<Bmi2Round>(l, r);
  uint64_t first = Contract(r);
  uint64_t second = Contract(l);

  uint64_t out = (_pdep_u64(first >> 24, Column(2)) | _pdep_u64(first >> 16, Column(4))) |
                 (_pdep_u64(first >> 8, Column(6)) | _pdep_u64(first, Column(8))) |
                 ((_pdep_u64(second >> 24, Column(1)) | _pdep_u64(second >> 16, Column(3))) |
                  (_pdep_u64(second >> 8, Column(5)) | _pdep_u64(second, Column(7))));
  std::memcpy(output, &out, 8);
}

// Both permutations as one bit gather each way (VPSHUFBITQMB, AVX-512
// BITALG), straight into and out of the expanded form: fewer instructions and
// a shorter path than eight PEXT or PDEP on the one port that runs them.
#define QUINTARA_DES_BIT_SHUFFLE_TARGET __attribute__((target("avx512f,avx512bw,avx512bitalg,bmi2")))

QUINTARA_DES_BIT_SHUFFLE_TARGET inline __mmask64 Gather(uint64_t source, const des_shuffle::BitSources& from) {
  return _mm512_mask_bitshuffle_epi64_mask(from.used, _mm512_set1_epi64(static_cast<long long>(source)),
                                           _mm512_load_si512(from.bit));
}

QUINTARA_DES_BIT_SHUFFLE_TARGET void ProcessBlockBitShuffle(const BYTE* input, BYTE* output) {
  uint64_t block;
  std::memcpy(&block, input, 8);
  uint64_t l = Gather(block, des_shuffle::kLeftIn);
  uint64_t r = Gather(block, des_shuffle::kRightIn);
  Rounds<Bmi2Round>(l, r);
  uint64_t out = _kor_mask64(Gather(r, des_shuffle::kFromRight), Gather(l, des_shuffle::kFromLeft));
  std::memcpy(output, &out, 8);
}

#endif

using ProcessFn = void (*)(const BYTE*, BYTE*);

// The routine for `path`, or null when this processor or build cannot run it.
ProcessFn RoutineFor(des_test::DesPath path) {
  if (path == des_test::DesPath::kPortable) return ProcessBlockPortable;
#ifdef QUINTARA_DES_BMI2
  __builtin_cpu_init();  // may run before the runtime's own detection
  if (!__builtin_cpu_supports("bmi2")) return nullptr;
  if (path == des_test::DesPath::kBmi2) return ProcessBlockBmi2;
  // The runtime reports AVX-512 features only where the system saves their
  // registers.
  if (__builtin_cpu_supports("avx512bitalg") && __builtin_cpu_supports("avx512bw")) return ProcessBlockBitShuffle;
#endif
  return nullptr;
}

ProcessFn DetectedPath() {
  for (des_test::DesPath path : {des_test::DesPath::kBitShuffle, des_test::DesPath::kBmi2}) {
    if (ProcessFn routine = RoutineFor(path)) return routine;
  }
  return ProcessBlockPortable;
}

void ProcessBlockFirst(const BYTE* input, BYTE* output);

// Starts as a routine that chooses, so a block processed during static
// initialisation still finds it set. Relaxed is enough: each value it can
// hold is a correct routine.
std::atomic<ProcessFn> g_process{ProcessBlockFirst};

void ProcessBlockFirst(const BYTE* input, BYTE* output) {
  ProcessFn chosen = DetectedPath();
  g_process.store(chosen, std::memory_order_relaxed);
  chosen(input, output);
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

  // subkeys[1..16] in the order the rounds use them, 0 and 17 stay zero.
  uint64_t subkeys[18] = {};
  for (int round = 0; round < 16; ++round) {
    int slot = direction == kDesDecrypt ? 16 - round : round + 1;
    int shift = des_tables::kCumulativeShift[round];
    for (int j = 0; j < 28; ++j) {
      rotated[j] = chosen[(j + shift) % 28];
      rotated[28 + j] = chosen[28 + (j + shift) % 28];
    }
    uint64_t bytes = 0;
    for (int byte = 0; byte < 8; ++byte) {
      // Group k is subkey bits 6k-5..6k, the first of them the most significant.
      int first = 6 * (des_tables::kGroupOfByte[byte] - 1);
      uint64_t group = 0;
      for (int b = 0; b < 6; ++b) group = (group << 1) | rotated[des_tables::kPc2[first + b] - 1];
      bytes |= group << (8 * byte);
    }
    subkeys[slot] = des_tables::Place(bytes);
  }
  g_schedule.first = subkeys[1];
  for (int i = 0; i < 16; ++i) g_schedule.cross[i] = subkeys[i] ^ subkeys[i + 2];
  g_schedule.last = subkeys[16];

  // The locals hold the key's bits; do not leave them on the stack.
  SecureZeroMemory(chosen, sizeof chosen);
  SecureZeroMemory(rotated, sizeof rotated);
  SecureZeroMemory(subkeys, sizeof subkeys);
}

void DesProcessBlock(const BYTE* input, BYTE* output) { g_process.load(std::memory_order_relaxed)(input, output); }

void des_test::UseChosenPath() { g_process.store(DetectedPath(), std::memory_order_relaxed); }

bool des_test::UseDesPath(DesPath path) {
  ProcessFn routine = RoutineFor(path);
  if (routine == nullptr) return false;
  g_process.store(routine, std::memory_order_relaxed);
  return true;
}
