// Entering and leaving exclusive areas: a first entry takes the OS mutex, a re-entry only counts.
#include <benchmark/benchmark.h>

#include "containers/worker.h"

namespace {

// Each iteration makes two first entries and two leaves, so the reported time covers two pairs.
// The areas are entered in ascending order of their numbers, 10 then 20, and left in reverse.
void BM_EnterLeave(benchmark::State &state) {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(1);
  REDAWorker *worker = REDAWorkerFactory_createWorker(factory, "bench");
  REDAExclusiveArea *low = REDAWorkerFactory_createExclusiveArea(factory, 10);
  REDAExclusiveArea *high = REDAWorkerFactory_createExclusiveArea(factory, 20);
  for (auto _ : state) {
    REDAWorker_enterExclusiveArea(worker, nullptr, low);
    REDAWorker_enterExclusiveArea(worker, nullptr, high);
    REDAWorker_leaveExclusiveArea(worker, nullptr, high);
    REDAWorker_leaveExclusiveArea(worker, nullptr, low);
  }
  REDAWorkerFactory_destroyExclusiveArea(factory, high);
  REDAWorkerFactory_destroyExclusiveArea(factory, low);
  REDAWorkerFactory_delete(factory);
}
BENCHMARK(BM_EnterLeave);

void BM_ReEnter(benchmark::State &state) {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(1);
  REDAWorker *worker = REDAWorkerFactory_createWorker(factory, "bench");
  REDAExclusiveArea *ea = REDAWorkerFactory_createExclusiveArea(factory, 10);
  // This outer entry is held for the whole loop, which makes every entry inside it a re-entry.
  // Without it each iteration would measure a first entry, as in BM_EnterLeave.
  REDAWorker_enterExclusiveArea(worker, nullptr, ea);
  for (auto _ : state) {
    REDAWorker_enterExclusiveArea(worker, nullptr, ea);
    REDAWorker_leaveExclusiveArea(worker, nullptr, ea);
  }
  // Balances the outer entry, so that the area is no longer held when it is destroyed.
  REDAWorker_leaveExclusiveArea(worker, nullptr, ea);
  REDAWorkerFactory_destroyExclusiveArea(factory, ea);
  REDAWorkerFactory_delete(factory);
}
BENCHMARK(BM_ReEnter);

}  // namespace
