// Name-pattern matching. A pattern of n stars against a text of m characters that it almost matches
// costs O(n x m): the time grows with the product, not exponentially with the stars.
#include <benchmark/benchmark.h>

#include <string>

#include "containers/string.h"

namespace {

void BM_FnmatchStars(benchmark::State &state) {
  std::string pattern;
  for (int64_t i = 0; i < state.range(0); ++i) {
    pattern += "*a";
  }
  pattern += "*b";
  const std::string text(static_cast<size_t>(state.range(1)), 'a');
  for (auto _ : state) {
    benchmark::DoNotOptimize(REDAString_fnmatch(pattern.c_str(), text.c_str(), 0));
  }
  state.SetComplexityN(state.range(0) * state.range(1));
}
BENCHMARK(BM_FnmatchStars)->Args({4, 64})->Args({16, 64})->Args({16, 255})->Args({100, 255})->Complexity();

void BM_PartitionLists(benchmark::State &state) {
  const char *local = "sensors,line*/station?,control.[a-m]*";
  const char *remote = "'factory,line1/station3,control.main'";
  for (auto _ : state) {
    benchmark::DoNotOptimize(REDAString_hasMatchingPatternElement(local, remote, ','));
  }
}
BENCHMARK(BM_PartitionLists);

}  // namespace
