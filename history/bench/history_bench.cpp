// The in-memory writer history's cost of growth: the rate of adding a sample, acknowledging it and
// reclaiming it in a keyed keep-last history of 1, 1000 and 100000 instances, the cost of in-order
// acknowledgements in a durable history with a stored backlog, with and without a sample
// acknowledged alone before each, and the heap bytes one stored sample costs in histories of those
// sizes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>

#include "history/tests/history_harness.h"

namespace {

using korvane::history_harness::HarnessConfig;
using korvane::history_harness::HistoryHarness;

HarnessConfig keyedKeepLast(int64_t instances, bool durable) {
  HarnessConfig c;
  c.depth = 1;
  c.durable = durable;
  c.buckets = instances >= 1024 ? 1024 : static_cast<int32_t>(instances);
  c.initialInstances = static_cast<int32_t>(instances);
  c.initialSamples = static_cast<int32_t>(instances < 16 ? 16 : instances);
  return c;
}

// A volatile reliable writer whose one reader acknowledges every sample at once: each write is
// followed by its reclaim. The instances are registered first, so the loop measures the steady state.
void BM_AddAcknowledgeReclaim(benchmark::State &state) {
  const int64_t instances = state.range(0);
  HistoryHarness h;
  if (h.create(keyedKeepLast(instances, false)) != 0) {
    state.SkipWithError("create_history failed");
    return;
  }
  for (int64_t i = 0; i < instances; ++i) {
    h.registerInstance(static_cast<uint32_t>(i));
  }
  int64_t sn = 0;
  uint32_t instance = 0;
  for (auto _ : state) {
    if (h.write(ZOVA_WRITERHISTORY_DATA_SAMPLE, instance) != 0) {
      state.SkipWithError("add_sample failed");
      break;
    }
    ++sn;
    if (h.acknowledge(sn + 1) != 0) {
      state.SkipWithError("change_first_non_reclaimable_sn failed");
      break;
    }
    if (++instance == instances) {
      instance = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddAcknowledgeReclaim)->Arg(1)->Arg(1000)->Arg(100000);

// A durable history keeps its acknowledged samples: a backlog of one stored sample per instance
// stays behind every acknowledgement. Each iteration writes two samples and acknowledges both in
// order; with range(1) set, the later one is first acknowledged alone (as a loan return with
// acknowledgement on return does), so the in-order acknowledgement that follows meets a session
// acknowledged out of order. Both variants should cost about the same whatever the backlog.
void BM_DurableAcknowledge(benchmark::State &state) {
  const int64_t backlog = state.range(0);
  const bool singleFirst = state.range(1) != 0;
  HistoryHarness h;
  if (h.create(keyedKeepLast(backlog, true)) != 0) {
    state.SkipWithError("create_history failed");
    return;
  }
  for (int64_t i = 0; i < backlog; ++i) {
    if (h.write(ZOVA_WRITERHISTORY_DATA_SAMPLE, static_cast<uint32_t>(i)) != 0) {
      state.SkipWithError("add_sample failed");
      return;
    }
  }
  int64_t sn = backlog;
  if (h.acknowledge(sn + 1) != 0) {
    state.SkipWithError("change_first_non_reclaimable_sn failed");
    return;
  }
  uint32_t instance = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      if (h.write(ZOVA_WRITERHISTORY_DATA_SAMPLE, instance) != 0) {
        state.SkipWithError("add_sample failed");
        return;
      }
      if (++instance == backlog) {
        instance = 0;
      }
    }
    sn += 2;
    if (singleFirst && h.acknowledgeOne(sn) != 0) {
      state.SkipWithError("make_sample_reclaimable failed");
      return;
    }
    if (h.acknowledge(sn + 1) != 0) {
      state.SkipWithError("change_first_non_reclaimable_sn failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DurableAcknowledge)
    ->ArgNames({"backlog", "single"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1});

// Heap bytes per stored sample: a durable keyed history holding one sample per instance, measured
// from the allocator's count of bytes in use after the empty history was made (the instance
// records included, as every stored sample here has its own instance).
void BM_MemoryPerStoredSample(benchmark::State &state) {
  const int64_t instances = state.range(0);
  double perSample = 0;
  for (auto _ : state) {
    {
      HistoryHarness h;
      // Pools start small, so what the samples make them grow to is counted.
      HarnessConfig config = keyedKeepLast(instances, true);
      config.initialSamples = 1;
      config.initialInstances = 1;
      if (h.create(config) != 0) {
        state.SkipWithError("create_history failed");
        return;
      }
      const size_t before = mallinfo2().uordblks;
      for (int64_t i = 0; i < instances; ++i) {
        if (h.write(ZOVA_WRITERHISTORY_DATA_SAMPLE, static_cast<uint32_t>(i)) != 0) {
          state.SkipWithError("add_sample failed");
          return;
        }
      }
      const size_t after = mallinfo2().uordblks;
      perSample = static_cast<double>(after - before) / static_cast<double>(instances);
    }
  }
  state.counters["bytes_per_sample"] = perSample;
}
BENCHMARK(BM_MemoryPerStoredSample)->Arg(1)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
