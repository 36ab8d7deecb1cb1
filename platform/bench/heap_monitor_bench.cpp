#include <benchmark/benchmark.h>

#include "platform/heap_monitor.h"

namespace {

struct Sample {
  char bytes[64];
};

// The allocation path with monitoring off (the state of every real program) and on.
void BM_AllocateAndFreeStructure(benchmark::State &state) {
  bool monitored = state.range(0) != 0;
  if (monitored && !QEXOsapiHeap_enableMonitoring()) {
    state.SkipWithError("monitoring could not be enabled");
    return;
  }
  for (auto _ : state) {
    Sample *s = nullptr;
    QEXOsapiHeap_allocateStructure(&s, "struct Sample");
    benchmark::DoNotOptimize(s);
    QEXOsapiHeap_freeStructure(s);
  }
  if (monitored) {
    QEXOsapiHeap_disableMonitoring();
  }
}
BENCHMARK(BM_AllocateAndFreeStructure)->ArgName("monitored")->Arg(0)->Arg(1);

}  // namespace
