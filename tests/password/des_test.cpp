// The cipher against OpenSSL's DES, an independent implementation: ours under
// a key equals standard DES under the key with each byte's bits reversed.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "password/des.h"

namespace {

using Block = std::array<BYTE, 8>;

// Bit i moves to bit 7 - i: 0x01 becomes 0x80, and 0x17 (00010111) becomes 0xE8 (11101000).
BYTE ReverseBits(BYTE b) {
  BYTE r = 0;
  for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
  return r;
}

// Reversing twice gives the key back, so this one function converts in both directions between our
// keys and standard ones.
Block Reversed(const Block& key) {
  Block r;
  for (int i = 0; i < 8; ++i) r[i] = ReverseBits(key[i]);
  return r;
}

// Expects sixteen hex digits; each pass reads two of them, from offset 2 * i.
Block FromHex(const char* hex) {
  Block b{};
  for (int i = 0; i < 8; ++i) {
    unsigned v = 0;
    std::sscanf(hex + 2 * i, "%2x", &v);
    b[i] = static_cast<BYTE>(v);
  }
  return b;
}

// Prints upper case, so the expected strings in the tables must be upper case too. Comparing text
// also makes a failure readable.
std::string Hex(const Block& b) {
  std::string s;
  char buf[3];
  for (BYTE v : b) {
    std::snprintf(buf, sizeof buf, "%02X", v);
    s += buf;
  }
  return s;
}

// The key is not passed to DesProcessBlock: DesSetKey leaves it behind for the calls that follow.
// Setting it on every call keeps one case from depending on the key of the case before.
Block Ours(const Block& key, int direction, const Block& in) {
  Block out{};
  DesSetKey(key.data(), direction);
  DesProcessBlock(in.data(), out.data());
  return out;
}

// Expects a key that is already reversed; the caller does that.
Block Standard(const Block& standardKey, int enc, const Block& in) {
  DES_cblock k;
  std::memcpy(k, standardKey.data(), 8);
  DES_key_schedule ks;
  // The unchecked form is needed because random keys seldom have the odd parity that the checking
  // form demands.
  DES_set_key_unchecked(&k, &ks);
  DES_cblock i, o;
  std::memcpy(i, in.data(), 8);
  DES_ecb_encrypt(&i, &o, &ks, enc);
  Block out;
  std::memcpy(out.data(), o, 8);
  return out;
}

// Every case runs on each block routine; one this processor cannot run is
// skipped. Afterwards DesProcessBlock goes back to the routine it chose.
class Des : public testing::TestWithParam<des_test::DesPath> {
 protected:
  // A skip in SetUp keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    if (!des_test::UseDesPath(GetParam())) GTEST_SKIP() << "this processor cannot run the routine";
  }
  void TearDown() override { des_test::UseChosenPath(); }
};

Block RandomBlock(std::mt19937& rng) {
  Block b;
  for (BYTE& v : b) v = static_cast<BYTE>(rng());
  return b;
}

// Three checks for each random case: encryption against OpenSSL, decryption against OpenSSL, and a
// round trip through our own two directions.
TEST_P(Des, AgreesWithStandardDesUnderBitReversedKey) {
  // A fixed seed repeats the same cases on every run, and the trace prints the key and block of
  // one that fails.
  std::mt19937 rng(20240611u);
  for (int n = 0; n < 3000; ++n) {
    Block key = RandomBlock(rng);
    Block plain = RandomBlock(rng);
    SCOPED_TRACE("case " + std::to_string(n) + " key " + Hex(key) + " block " + Hex(plain));
    Block cipher = Ours(key, kDesEncrypt, plain);
    ASSERT_EQ(Hex(cipher), Hex(Standard(Reversed(key), DES_ENCRYPT, plain)));
    // A block that did not come from our encryption, so decryption is judged on its own and not
    // just as the inverse of the step above.
    Block other = RandomBlock(rng);
    ASSERT_EQ(Hex(Ours(key, kDesDecrypt, other)), Hex(Standard(Reversed(key), DES_DECRYPT, other)));
    ASSERT_EQ(Hex(Ours(key, kDesDecrypt, cipher)), Hex(plain));
  }
}

// Published single-block answers for standard DES, through the same relation.
TEST_P(Des, KnownAnswersBothWays) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},  // "Now is t"
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The table lists standard keys, while Ours takes the reversed form: a key of 0x01 bytes is
    // passed as 0x80 bytes.
    Block key = Reversed(FromHex(c.key));
    EXPECT_EQ(Hex(Ours(key, kDesEncrypt, FromHex(c.plain))), c.cipher);
    EXPECT_EQ(Hex(Ours(key, kDesDecrypt, FromHex(c.cipher))), c.plain);
  }
}

// Reversal moves the top bit of each of our key bytes to the lowest place, where standard DES
// keeps the parity bit it ignores. Our lowest bit becomes the top one, which is a real key bit.
TEST_P(Des, MostSignificantKeyBitsHaveNoEffectLeastSignificantDo) {
  std::mt19937 rng(7u);
  for (int n = 0; n < 50; ++n) {
    Block key = RandomBlock(rng);
    Block plain = RandomBlock(rng);
    SCOPED_TRACE(Hex(key));
    Block expected = Ours(key, kDesEncrypt, plain);
    Block flippedHigh = key;
    for (int i = 0; i < 8; ++i) {
      if (rng() & 1) flippedHigh[i] ^= 0x80;
    }
    flippedHigh[n % 8] ^= 0x80;  // at least one byte differs
    EXPECT_EQ(Hex(Ours(flippedHigh, kDesEncrypt, plain)), Hex(expected));
    for (int i = 0; i < 8; ++i) {
      Block flippedLow = key;
      flippedLow[i] ^= 0x01;
      // Two keys could in principle give the same block, but the fixed seed keeps the tried keys
      // the same from run to run.
      EXPECT_NE(Hex(Ours(flippedLow, kDesEncrypt, plain)), Hex(expected)) << "byte " << i;
    }
  }
}

// Input and output are the same memory here, so a routine that stored part of its result before it
// had read the whole input would fail.
TEST_P(Des, InPlaceGivesTheSameAsSeparateBuffers) {
  Block key = FromHex("17526B06234E5807");
  Block plain = FromHex("00112233445566FF");
  for (int direction : {kDesEncrypt, kDesDecrypt}) {
    Block separate = Ours(key, direction, plain);
    Block inPlace = plain;
    DesSetKey(key.data(), direction);
    DesProcessBlock(inPlace.data(), inPlace.data());
    EXPECT_EQ(Hex(inPlace), Hex(separate));
  }
}

TEST_P(Des, AnyDirectionOtherThanOneEncrypts) {
  Block key = FromHex("0123456789ABCDEF");
  Block plain = FromHex("4E6F772069732074");
  Block encrypted = Ours(key, kDesEncrypt, plain);
  // The function takes a plain int, so values beyond the two constants can arrive; these three
  // must give the same block as kDesEncrypt.
  for (int direction : {2, -1, 0x100}) {
    EXPECT_EQ(Hex(Ours(key, direction, plain)), Hex(encrypted)) << direction;
  }
}

TEST_P(Des, LastKeySetIsTheOneUsed) {
  Block first = FromHex("0123456789ABCDEF");
  Block second = FromHex("FEDCBA9876543210");
  Block plain = FromHex("0011223344556677");
  // Computed before the first key is set. Done later, it would leave the second key in place by
  // itself and the test would prove nothing.
  Block expected = Ours(second, kDesEncrypt, plain);
  DesSetKey(first.data(), kDesEncrypt);
  DesSetKey(second.data(), kDesEncrypt);
  Block out{};
  DesProcessBlock(plain.data(), out.data());
  EXPECT_EQ(Hex(out), Hex(expected));
}

INSTANTIATE_TEST_SUITE_P(EachPath, Des,
                         testing::Values(des_test::DesPath::kPortable, des_test::DesPath::kBmi2,
                                         des_test::DesPath::kBitShuffle),
                         [](const testing::TestParamInfo<des_test::DesPath>& info) {
                           // The names appear in the test list and must be unique. A new path
                           // without its own case would fall to the default and clash with
                           // Portable.
                           switch (info.param) {
                             case des_test::DesPath::kBmi2:
                               return std::string("Bmi2");
                             case des_test::DesPath::kBitShuffle:
                               return std::string("BitShuffle");
                             default:
                               return std::string("Portable");
                           }
                         });

}  // namespace
