// Copying into storage a sequence already has (copy_no_alloc) of 1,024 longs and of 64 KiB of
// octets, beside std::copy of the same elements into a std::vector with the room reserved (one
// assignment per element). Both run in the same benchmark, alternately, and the counter "ratio" is
// the sequence's time over the vector's: the sequence adds only its fixed header checks.
// KORVANE_BENCH_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <vector>

#include "korvane/dds_primitive_sequences.h"

namespace {

// The named operation of each sequence type, for the template below.
DDS_Boolean Seq_copy_no_alloc(DDS_LongSeq *self, const DDS_LongSeq *src) { return DDS_LongSeq_copy_no_alloc(self, src); }
DDS_Boolean Seq_copy_no_alloc(DDS_OctetSeq *self, const DDS_OctetSeq *src) {
  return DDS_OctetSeq_copy_no_alloc(self, src);
}

using Clock = std::chrono::steady_clock;

template <typename Seq>
void copyAgainstVector(benchmark::State &state, int32_t count) {
  using T = typename Seq::Element;
  Seq src(count), dst(count);
  src.length(count);
  for (int32_t i = 0; i < count; ++i) src[i] = static_cast<T>(i * 7 + 1);
  std::vector<T> from(src.get_contiguous_buffer(), src.get_contiguous_buffer() + count);
  std::vector<T> to;
  to.reserve(static_cast<size_t>(count));
  // Enough copies per measurement that the clock's own cost does not count.
  const int repeats = count >= 4096 ? 8 : 256;
  double sequenceNs = 0;
  double vectorNs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      benchmark::DoNotOptimize(Seq_copy_no_alloc(&dst, &src));
      benchmark::ClobberMemory();
    }
    const auto t1 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      to.clear();
      std::copy(from.begin(), from.end(), std::back_inserter(to));
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    sequenceNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    vectorNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  if (dst.length() != count || dst[count - 1] != src[count - 1]) state.SkipWithError("copy lost elements");
  const double copies = static_cast<double>(state.iterations()) * repeats;
  state.counters["sequence_ns"] = sequenceNs / copies;
  state.counters["vector_ns"] = vectorNs / copies;
  state.counters["ratio"] = vectorNs > 0 ? sequenceNs / vectorNs : 0;
  state.SetBytesProcessed(static_cast<int64_t>(copies) * count * static_cast<int64_t>(sizeof(T)));
}

}  // namespace

static void BM_CopyNoAlloc1024Longs(benchmark::State &state) { copyAgainstVector<DDS_LongSeq>(state, 1024); }
BENCHMARK(BM_CopyNoAlloc1024Longs);

static void BM_CopyNoAlloc64KiBOctets(benchmark::State &state) { copyAgainstVector<DDS_OctetSeq>(state, 65536); }
BENCHMARK(BM_CopyNoAlloc64KiBOctets);
