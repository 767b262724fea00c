// DesProcessBlock beside OpenSSL's single-block DES ECB (key set once), and the
// whole cost of encoding one password.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "password/des.h"

namespace {

constexpr size_t kBlocks = 4096;

const BYTE kKey[8] = {0x17, 0x52, 0x6B, 0x06, 0x23, 0x4E, 0x58, 0x07};

std::vector<BYTE> RandomData() {
  std::vector<BYTE> data(kBlocks * 8);
  std::mt19937 rng(1u);
  for (BYTE& b : data) b = static_cast<BYTE>(rng());
  return data;
}

void OursOverBuffer(std::vector<BYTE>& data) {
  for (size_t i = 0; i < kBlocks; ++i) DesProcessBlock(&data[i * 8], &data[i * 8]);
}

void OpenSslOverBuffer(std::vector<BYTE>& data, DES_key_schedule& ks) {
  for (size_t i = 0; i < kBlocks; ++i) {
    auto* block = reinterpret_cast<DES_cblock*>(&data[i * 8]);
    DES_ecb_encrypt(block, block, &ks, DES_ENCRYPT);
  }
}

DES_key_schedule OpenSslSchedule() {
  DES_cblock k;
  std::memcpy(k, kKey, 8);
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  return ks;
}

void BM_DesProcessBlock(benchmark::State& state) {
  std::vector<BYTE> data = RandomData();
  DesSetKey(kKey, kDesEncrypt);
  for (auto _ : state) {
    OursOverBuffer(data);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlocks * 8));
}
BENCHMARK(BM_DesProcessBlock);

void BM_OpenSslDesEcb(benchmark::State& state) {
  std::vector<BYTE> data = RandomData();
  DES_key_schedule ks = OpenSslSchedule();
  for (auto _ : state) {
    OpenSslOverBuffer(data, ks);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlocks * 8));
}
BENCHMARK(BM_OpenSslDesEcb);

// Both in alternation within one benchmark, so the ratio is taken under the
// same conditions. "speedup" is OpenSSL's time over ours: above 1 we are faster.
void BM_DesSpeedupOverOpenSsl(benchmark::State& state) {
  std::vector<BYTE> ours = RandomData();
  std::vector<BYTE> theirs = RandomData();
  DES_key_schedule ks = OpenSslSchedule();
  DesSetKey(kKey, kDesEncrypt);
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTime{}, theirTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    OursOverBuffer(ours);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    OpenSslOverBuffer(theirs, ks);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    oursTime += t1 - t0;
    theirTime += t2 - t1;
  }
  benchmark::DoNotOptimize(ours.data());
  benchmark::DoNotOptimize(theirs.data());
  if (oursTime.count() > 0) {
    state.counters["speedup"] = static_cast<double>(theirTime.count()) / static_cast<double>(oursTime.count());
  }
  state.counters["ours_ns_per_block"] =
      std::chrono::duration<double, std::nano>(oursTime).count() / (static_cast<double>(state.iterations()) * kBlocks);
  state.counters["openssl_ns_per_block"] =
      std::chrono::duration<double, std::nano>(theirTime).count() / (static_cast<double>(state.iterations()) * kBlocks);
}
BENCHMARK(BM_DesSpeedupOverOpenSsl);

}  // namespace
