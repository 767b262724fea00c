// DesProcessBlock beside OpenSSL's single-block DES ECB (key set once), on
// independent blocks and on a chain where each block waits for the one
// before, on the routine chosen at start and on those it falls back to; and
// the whole cost of encoding one password.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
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

// Each block is the previous output: measures the latency of one block, where
// the processor cannot overlap consecutive blocks.
void OursChained(std::vector<BYTE>& data) {
  for (size_t i = 0; i < kBlocks; ++i) DesProcessBlock(&data[0], &data[0]);
}

void OpenSslChained(std::vector<BYTE>& data, DES_key_schedule& ks) {
  auto* block = reinterpret_cast<DES_cblock*>(&data[0]);
  for (size_t i = 0; i < kBlocks; ++i) DES_ecb_encrypt(block, block, &ks, DES_ENCRYPT);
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
// CPU time of this thread: on a busy machine, time spent descheduled would
// otherwise land on whichever side happened to be running.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

template <typename Ours, typename Theirs>
void MeasureSpeedup(benchmark::State& state, Ours ours, Theirs theirs) {
  std::vector<BYTE> oursData = RandomData();
  std::vector<BYTE> theirData = RandomData();
  DES_key_schedule ks = OpenSslSchedule();
  DesSetKey(kKey, kDesEncrypt);
  std::chrono::nanoseconds oursTime{}, theirTime{};
  for (auto _ : state) {
    auto t0 = ThreadCpuTime();
    ours(oursData);
    benchmark::ClobberMemory();
    auto t1 = ThreadCpuTime();
    theirs(theirData, ks);
    benchmark::ClobberMemory();
    auto t2 = ThreadCpuTime();
    oursTime += t1 - t0;
    theirTime += t2 - t1;
  }
  benchmark::DoNotOptimize(oursData.data());
  benchmark::DoNotOptimize(theirData.data());
  if (oursTime.count() > 0) {
    state.counters["speedup"] = static_cast<double>(theirTime.count()) / static_cast<double>(oursTime.count());
  }
  state.counters["ours_ns_per_block"] =
      std::chrono::duration<double, std::nano>(oursTime).count() / (static_cast<double>(state.iterations()) * kBlocks);
  state.counters["openssl_ns_per_block"] =
      std::chrono::duration<double, std::nano>(theirTime).count() / (static_cast<double>(state.iterations()) * kBlocks);
}

void BM_DesSpeedupOverOpenSsl(benchmark::State& state) { MeasureSpeedup(state, OursOverBuffer, OpenSslOverBuffer); }
BENCHMARK(BM_DesSpeedupOverOpenSsl);

void BM_DesChainSpeedupOverOpenSsl(benchmark::State& state) { MeasureSpeedup(state, OursChained, OpenSslChained); }
BENCHMARK(BM_DesChainSpeedupOverOpenSsl);

// The same two on the routines DesProcessBlock falls back to: the one for
// processors with BMI2 but no AVX-512 BITALG, and the portable one. Each
// restores the routine chosen at start afterwards.
template <typename Ours, typename Theirs>
void MeasureSpeedupOn(benchmark::State& state, des_test::DesPath path, Ours ours, Theirs theirs) {
  if (!des_test::UseDesPath(path)) {
    state.SkipWithError("this processor cannot run the routine");
    return;
  }
  MeasureSpeedup(state, ours, theirs);
  des_test::UseChosenPath();
}

void BM_DesBmi2SpeedupOverOpenSsl(benchmark::State& state) {
  MeasureSpeedupOn(state, des_test::DesPath::kBmi2, OursOverBuffer, OpenSslOverBuffer);
}
BENCHMARK(BM_DesBmi2SpeedupOverOpenSsl);

void BM_DesBmi2ChainSpeedupOverOpenSsl(benchmark::State& state) {
  MeasureSpeedupOn(state, des_test::DesPath::kBmi2, OursChained, OpenSslChained);
}
BENCHMARK(BM_DesBmi2ChainSpeedupOverOpenSsl);

void BM_DesPortableSpeedupOverOpenSsl(benchmark::State& state) {
  MeasureSpeedupOn(state, des_test::DesPath::kPortable, OursOverBuffer, OpenSslOverBuffer);
}
BENCHMARK(BM_DesPortableSpeedupOverOpenSsl);

void BM_DesPortableChainSpeedupOverOpenSsl(benchmark::State& state) {
  MeasureSpeedupOn(state, des_test::DesPath::kPortable, OursChained, OpenSslChained);
}
BENCHMARK(BM_DesPortableChainSpeedupOverOpenSsl);

}  // namespace
