// What every entity operation pays to reach the factory and its thread's worker
// (get_instance, then get_workerI), and the legality check it makes outside callbacks
// (is_operation_legalI), each beside one pthread_getspecific, the floor of any per-thread lookup.
// Both sides run alternately in one benchmark; the counter "ratio" is the factory path's time over
// pthread_getspecific's (goals: at most 2 for the worker, 3 for the legality check).
// KORVANE_BENCH_TEST_FIXTURES: the function interface's test doubles link in while it has some.
// KORVANE_BENCH_OWN_MAIN: main() deletes the factory after the runs.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <chrono>

#include "api/domain/participant_factory.h"
#include "api/domain/participant_globals.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int REPEATS = 256;

pthread_key_t &referenceKey() {
  static pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, nullptr);
    return k;
  }();
  return key;
}

template <typename Path>
void againstThreadSpecific(benchmark::State &state, Path path) {
  pthread_setspecific(referenceKey(), &state);
  double pathNs = 0;
  double referenceNs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int r = 0; r < REPEATS; ++r) {
      benchmark::DoNotOptimize(path());
    }
    const auto t1 = Clock::now();
    for (int r = 0; r < REPEATS; ++r) {
      benchmark::DoNotOptimize(pthread_getspecific(referenceKey()));
    }
    const auto t2 = Clock::now();
    pathNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    referenceNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double calls = static_cast<double>(state.iterations()) * REPEATS;
  state.counters["path_ns"] = pathNs / calls;
  state.counters["getspecific_ns"] = referenceNs / calls;
  state.counters["ratio"] = referenceNs > 0 ? pathNs / referenceNs : 0;
}

}  // namespace

static void BM_InstanceAndWorker(benchmark::State &state) {
  if (DDS_DomainParticipantFactory_get_workerI(DDS_DomainParticipantFactory_get_instance()) == nullptr) {
    state.SkipWithError("no worker");
    return;
  }
  againstThreadSpecific(state, [] {
    return DDS_DomainParticipantFactory_get_workerI(DDS_DomainParticipantFactory_get_instance());
  });
}
BENCHMARK(BM_InstanceAndWorker);

static void BM_OperationLegalOutsideCallbacks(benchmark::State &state) {
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(DDS_DomainParticipantFactory_get_instance());
  if (worker == nullptr) {
    state.SkipWithError("no worker");
    return;
  }
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  againstThreadSpecific(state, [globals, worker] {
    return DDS_DomainParticipantGlobals_is_operation_legalI(globals, nullptr, nullptr, worker);
  });
}
BENCHMARK(BM_OperationLegalOutsideCallbacks);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return DDS_DomainParticipantFactory_finalize_instance() == DDS_RETCODE_OK ? 0 : 1;
}
