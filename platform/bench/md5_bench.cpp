/*
 * Measures MD5 throughput on buffers from 16 bytes to 64 KiB, reporting the bytes processed so
 * that the sizes can be compared by rate.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/md5.h"

static void BM_MD5Compute(benchmark::State &state) {
  std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
  uint8_t digest[16];
  for (auto _ : state) {
    QEXOsapiMD5_compute(digest, data.data(), static_cast<int>(data.size()));
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MD5Compute)->Arg(16)->Arg(64)->Arg(1024)->Arg(65536);
