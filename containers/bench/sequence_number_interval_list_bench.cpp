// Acknowledgement state: numbers asserted in ascending order (each joins the last interval), and
// numbers arriving with holes that later close.
#include <benchmark/benchmark.h>

#include "containers/sequence_number_interval_list.h"
#include "containers/skiplist_default_allocator.h"

namespace {

struct Fixture {
  Fixture() {
    REDASkiplist_newDefaultAllocator(&desc, 16, 1);
    pool = REDAFastBufferPool_new(sizeof(REDASequenceNumberListInterval), alignof(REDASequenceNumberListInterval),
                                  &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
    REDASequenceNumberIntervalList_initialize(&list, &desc, pool, nullptr, 0);
  }
  ~Fixture() {
    REDASequenceNumberIntervalList_finalize(&list);
    REDAFastBufferPool_delete(pool);
    REDASkiplist_deleteDefaultAllocator(&desc);
  }
  REDASkiplistDescription desc;
  REDAFastBufferPool *pool;
  REDASequenceNumberIntervalList list;
};

void BM_AssertAscending(benchmark::State &state) {
  Fixture f;
  int64_t next = 1;
  for (auto _ : state) {
    REDASequenceNumber sn = REDASequenceNumber_fromInt64(next++);
    benchmark::DoNotOptimize(
        REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(&f.list, nullptr, &sn, nullptr, nullptr));
  }
}
BENCHMARK(BM_AssertAscending);

// Every other number first, so that the list holds about range / 2 intervals, then the holes.
void BM_AssertWithHoles(benchmark::State &state) {
  const int64_t range = state.range(0);
  for (auto _ : state) {
    Fixture f;
    for (int64_t phase = 0; phase < 2; ++phase) {
      for (int64_t v = 1 + phase; v <= range; v += 2) {
        REDASequenceNumber sn = REDASequenceNumber_fromInt64(v);
        REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(&f.list, nullptr, &sn, nullptr, nullptr);
      }
    }
    benchmark::DoNotOptimize(REDASequenceNumberIntervalList_getIntervalCount(&f.list));
  }
  state.SetItemsProcessed(state.iterations() * range);
}
BENCHMARK(BM_AssertWithHoles)->Arg(1024)->Arg(16384);

}  // namespace
