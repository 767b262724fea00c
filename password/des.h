// Single-block DES with one process-wide key schedule.
//
// Key bits are counted from the least significant bit of each key byte, so the
// result equals standard DES under a key whose bytes have their bit order
// reversed; the most significant bit of each key byte (the parity bit) has no
// effect. Block bytes are in the standard order.
//
// The schedule is one unguarded table: DesSetKey and the DesProcessBlock calls
// that rely on it must run in sequence on one thread.
#pragma once

#include "platform/base/wintypes.h"

enum DesDirection : int {
  kDesEncrypt = 0,
  kDesDecrypt = 1,  // any other value encrypts
};

// Replaces the process-wide schedule with the subkeys of the 8-byte `key`.
void DesSetKey(const BYTE* key, int direction);

// Transforms one 8-byte block with the current schedule. `input` and `output`
// may be the same buffer.
void DesProcessBlock(const BYTE* input, BYTE* output);

namespace des_test {
// DesProcessBlock has a routine for processors with AVX-512 BITALG and BMI2,
// one for processors with BMI2, and a portable one; at start it takes the
// first this processor can run. Tests run all three.
enum class DesPath { kPortable, kBmi2, kBitShuffle };

// Switches the routine DesProcessBlock uses; false (and no change) when this
// processor or build cannot run it.
bool UseDesPath(DesPath path);

// Goes back to the routine DesProcessBlock takes at start.
void UseChosenPath();
}  // namespace des_test
