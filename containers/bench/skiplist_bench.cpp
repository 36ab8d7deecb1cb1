// Skip-list insertion and search at 10^3, 10^5 and 10^6 records, with the default node allocator,
// for a built-in word compare (evaluated inline) and for a compare called through its pointer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "containers/ordered_data_type.h"
#include "containers/skiplist.h"
#include "containers/skiplist_default_allocator.h"

namespace {

// Compares rather than subtracts, because a difference of two unsigned words may not fit the
// signed result: 3000000000 - 1 would turn negative and sort the larger key first.
int32_t compareCalled(const void *a, const void *b) {
  uint32_t x;
  uint32_t y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::vector<uint32_t> shuffledKeys(size_t n) {
  std::vector<uint32_t> keys(n);
  std::iota(keys.begin(), keys.end(), 0u);
  for (uint32_t &k : keys) {
    // The factor is odd, so multiplying modulo 2^32 maps different inputs to different keys: 1
    // becomes 2654435761 and 2 wraps to 1013904226.
    k *= 2654435761u;  // spread over the word, still distinct
  }
  // The fixed seed gives both compare variants the same insertion order, so that their times
  // differ by the compare and not by the data.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(12345));
  return keys;
}

// Ties a list to the allocator description it is initialised with. The list must be finalized
// first, while the allocator that serves its nodes still exists.
struct List {
  REDASkiplistDescription desc{};
  REDASkiplist list{};
  List(size_t n, REDASkiplistCompareFunction compare) {
    REDASkiplist_newDefaultAllocator(&desc, static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(static_cast<int32_t>(n))),
                                     static_cast<int32_t>(n));
    REDASkiplist_init(&list, &desc, compare, nullptr, 0, 0);
  }
  ~List() {
    REDASkiplist_finalize(&list);
    REDASkiplist_deleteDefaultAllocator(&desc);
  }
};

// Times the building of a full list, one per iteration. The compare is a template argument, so
// each variant is its own instantiation.
template <REDASkiplistCompareFunction COMPARE>
void insert(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint32_t> keys = shuffledKeys(n);
  for (auto _ : state) {
    state.PauseTiming();
    // The list lives on the heap so that both its construction and its deletion can fall inside
    // the paused sections; a local object would be destroyed while the timer runs.
    auto *list = new List(n, COMPARE);
    state.ResumeTiming();
    for (uint32_t &k : keys) {
      benchmark::DoNotOptimize(REDASkiplist_assertNodeEA(&list->list, nullptr, &k, 0, 0));
    }
    state.PauseTiming();
    delete list;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

template <REDASkiplistCompareFunction COMPARE>
void find(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint32_t> keys = shuffledKeys(n);
  List list(n, COMPARE);
  for (uint32_t &k : keys) {
    REDASkiplist_assertNodeEA(&list.list, nullptr, &k, 0, 0);
  }
  // The probes are a copy in another order, so that searches do not follow the insertion order.
  // The array keys stays unchanged, since the nodes were asserted with the addresses of its
  // elements. Every probe is in the list, so only successful searches are timed.
  std::vector<uint32_t> probes = keys;
  std::shuffle(probes.begin(), probes.end(), std::mt19937(54321));
  size_t i = 0;
  for (auto _ : state) {
    REDASkiplistNode *node = nullptr;
    int found = 0;
    REDASkiplist_findNode(&list.list, &node, &found, &probes[i]);
    benchmark::DoNotOptimize(node);
    if (++i == probes.size()) {
      i = 0;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void sizes(benchmark::internal::Benchmark *b) { b->Arg(1000)->Arg(100000)->Arg(1000000); }

}  // namespace

// Shown in milliseconds because one iteration inserts all n keys, whereas an iteration of the find
// benchmarks is a single search.
BENCHMARK(insert<REDAOrderedDataType_compareUInt>)->Name("SkiplistInsert/inlineCompare")->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(insert<compareCalled>)->Name("SkiplistInsert/calledCompare")->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(find<REDAOrderedDataType_compareUInt>)->Name("SkiplistFind/inlineCompare")->Apply(sizes);
BENCHMARK(find<compareCalled>)->Name("SkiplistFind/calledCompare")->Apply(sizes);
