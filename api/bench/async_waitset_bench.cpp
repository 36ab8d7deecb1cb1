// Trigger-to-handler latency of the asynchronous wait set on a pool of one thread, beside the
// same wake-up through a thread of the application waiting on a DDS_WaitSet. Both receivers run
// in the same process at once, each on a counting condition of its own, and the benchmark
// triggers them alternately: per iteration one trigger to each, timed from just before the
// increment to the moment the receiving thread runs (the handler's first line, or the return
// of the wait). The counter "ratio" is the asynchronous wait set's latency over the wait set's
// (goal: at most 1.5).
// KORVANE_BENCH_TEST_FIXTURES: the function interface's test doubles link in while it has some.
// KORVANE_BENCH_OWN_MAIN: main() deletes the factory after the runs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/base/counting_condition.h"
#include "korvane/dds_async_waitset.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_wait_set.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a receiver reports: the time it ran, as nanoseconds of the steady clock; 0 while none.
struct Receiver {
  DDS_CountingCondition *condition = nullptr;
  std::atomic<int64_t> ranAt{0};

  void received() {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    DDS_CountingCondition_decrement(condition, 1);
    ranAt.store(now, std::memory_order_release);
  }
  // Triggers and spins until the receiver ran; the latency in nanoseconds.
  double roundTrip() {
    ranAt.store(0, std::memory_order_relaxed);
    const int64_t t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    DDS_CountingCondition_increment(condition, 1);
    int64_t ran = 0;
    while ((ran = ranAt.load(std::memory_order_acquire)) == 0) std::this_thread::yield();
    return static_cast<double>(ran - t0);
  }
};

void onTriggered(void *data, DDS_Condition *) { static_cast<Receiver *>(data)->received(); }

}  // namespace

static void BM_TriggerToHandlerAgainstWaitSet(benchmark::State &state) {
  Receiver pool;
  Receiver waiter;
  pool.condition = DDS_CountingCondition_new();
  waiter.condition = DDS_CountingCondition_new();
  DDS_AsyncWaitSetProperty_t property;
  DDS_AsyncWaitSet *aws = DDS_AsyncWaitSet_new(&property);
  DDS_WaitSet *waitSet = DDS_WaitSet_new();
  if (pool.condition == nullptr || waiter.condition == nullptr || aws == nullptr || waitSet == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  const DDS_ConditionHandler handler{&pool, &onTriggered};
  DDS_Condition_set_handler(DDS_CountingCondition_as_condition(pool.condition), &handler);
  DDS_AsyncWaitSet_start(aws);
  DDS_AsyncWaitSet_attach_condition(aws, DDS_CountingCondition_as_condition(pool.condition));
  DDS_WaitSet_attach_condition(waitSet, DDS_CountingCondition_as_condition(waiter.condition));
  std::atomic<bool> running{true};
  std::thread waitingThread([&] {
    DDS_ConditionSeq active;
    const DDS_Duration_t slice = {0, 100000000};
    while (running.load(std::memory_order_acquire)) {
      if (DDS_WaitSet_wait(waitSet, &active, &slice) == DDS_RETCODE_OK) waiter.received();
    }
  });
  double poolNs = 0;
  double waiterNs = 0;
  for (auto _ : state) {
    poolNs += pool.roundTrip();
    waiterNs += waiter.roundTrip();
  }
  running.store(false, std::memory_order_release);
  waitingThread.join();
  const double n = static_cast<double>(state.iterations());
  state.counters["aws_ns"] = poolNs / n;
  state.counters["waitset_ns"] = waiterNs / n;
  state.counters["ratio"] = waiterNs > 0 ? poolNs / waiterNs : 0;
  DDS_AsyncWaitSet_delete(aws);
  DDS_WaitSet_delete(waitSet);
  DDS_CountingCondition_delete(pool.condition);
  DDS_CountingCondition_delete(waiter.condition);
}
BENCHMARK(BM_TriggerToHandlerAgainstWaitSet)->UseRealTime();

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return DDS_DomainParticipantFactory_finalize_instance() == DDS_RETCODE_OK ? 0 : 1;
}
