// One-way rate of 64-octet keyed samples between two participants in two processes over UDPv4
// loopback, written one by one on the write road and batched on the batch road, in one run: A
// (this process) writes a burst of samples as fast as its writer takes them, B (a child process)
// takes them on its receive thread and, once the whole burst is in, writes the count back on its
// writer of the way back; the burst's time runs from the first write to that reply.
//
//   BM_OneWayRate_Unbatched/<burst>  the pair's reliable KEEP_ALL writer
//   BM_OneWayRate_Batched/<burst>    the same writer batching ten samples (flushed at the burst's end)
//
// The benchmark's time is the burst's (manual time); the counters hold the samples per second of
// the iteration and, after both variants ran, the batched rate over the unbatched one. No goal is
// checked here. KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "presentation/reader/reader_read.h"
#include "presentation/service/service_event_time.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_batch.h"
#include "testsupport/child_process.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kBurst = 2000;
// The serialized sample: 8 key octets, the value, the payload's length and 48 octets of payload.
constexpr uint32_t kPayloadOctets = 64 - 16;
constexpr auto kReplyTimeout = std::chrono::seconds(20);
constexpr PRESStatusKind kDataAvailable = 0x0080;
// Room for a few bursts on both sides; the writer waits for acknowledgements beyond that.
constexpr PRESResourceLimitsQosPolicy kRateLimits = {4 * kBurst, -1, -1, 1, -1, -1, -1, 1};
// Ten samples a batch, flushed when full or at the end of a burst.
constexpr PRESBatchQosPolicy kRateBatch = {1, 64 * 1024, 64 * 1024, 10, PRES_PS_SERVICE_TIME_INFINITE,
                                           PRES_PS_SERVICE_TIME_INFINITE, 1};

// The median samples per second of each variant, for the ratio.
double g_unbatchedRate = 0;
double g_batchedRate = 0;

// Counts the samples a reader's listener takes; onCount runs with the count after each take.
struct CountingListener {
  PRESPsReaderListener listener{};  // first: the service hands its address
  std::atomic<int64_t> count{0};
  std::atomic<int64_t> highest{-1};
  std::atomic<int64_t> failures{0};
  std::mutex mutex;
  std::condition_variable arrived;
  PRESLocalEndpoint *replyWriter = nullptr;  // the sink answers each completed burst on it

  CountingListener() {
    listener.onDataAvailable = [](PRESPsReaderListener *l, PRESPsReader *reader, REDAWorker *worker) {
      auto *me = reinterpret_cast<CountingListener *>(l);
      std::vector<Arrival> taken;
      if (takeAvailable(reinterpret_cast<PRESLocalEndpoint *>(reader), &taken, worker) < 0) {
        me->failures.fetch_add(1);
        return;
      }
      if (taken.empty()) return;
      int64_t top = me->highest.load();
      for (const Arrival &a : taken) top = std::max<int64_t>(top, a.value);
      me->highest.store(top);
      const int64_t before = me->count.fetch_add(static_cast<int64_t>(taken.size()));
      const int64_t after = before + static_cast<int64_t>(taken.size());
      if (me->replyWriter != nullptr && after / kBurst > before / kBurst) {
        TestTypeSample reply{};
        reply.value = static_cast<int32_t>(after / kBurst * kBurst);
        int32_t failReason = 0;
        if (writeTestSample(me->replyWriter, reply, worker, &failReason) != 1) me->failures.fetch_add(1);
      }
      {
        // Through the waiter's lock, so that a waiter between its check and its wait is not missed.
        std::lock_guard<std::mutex> g(me->mutex);
      }
      me->arrived.notify_all();
    };
  }
  bool waitForHighest(int64_t value) {
    std::unique_lock<std::mutex> g(mutex);
    return arrived.wait_for(g, kReplyTimeout, [&] { return highest.load() >= value; });
  }
};

class BatchRate : public ProcessPairTest {
 public:
  // Bursts of kBurst samples, each timed from its first write to the sink's answer.
  void bursts(benchmark::State &state) {
    auto sample = std::make_unique<TestTypeSample>();
    sample->key[0] = 3;
    sample->payloadLength = kPayloadOctets;
    std::memset(sample->payload, 'b', kPayloadOctets);
    auto *writer = reinterpret_cast<PRESPsWriter *>(a_.endpoint);
    std::vector<double> rates;
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      for (int32_t i = 0; i < kBurst; ++i) {
        sample->value = ++value_;
        int32_t failReason = 0;
        PlainWriteParams w;
        const int ok = batched_ ? PRESPsWriter_writeBatchInternal(writer, &failReason, PRES_PS_WRITER_BATCH_KIND_WRITE,
                                                                  -1, nullptr, nullptr, sample.get(),
                                                                  writer->exposedDriver, &w.params, worker_)
                                : PRESPsWriter_writeInternal(writer, &failReason, -1, nullptr, nullptr, sample.get(),
                                                             &w.params, worker_);
        if (ok != 1) {
          char why[96];
          std::snprintf(why, sizeof why, "write %d failed (reason 0x%x)", value_, static_cast<unsigned>(failReason));
          state.SkipWithError(why);
          return;
        }
      }
      int32_t failReason = 0;
      if (batched_ && PRESPsWriter_flushBatchInternal(writer, &failReason, 1, worker_) != 1) {
        state.SkipWithError("the burst's last batch could not be flushed");
        return;
      }
      if (!replies_.waitForHighest(value_)) {
        state.SkipWithError("the sink did not answer the burst in time");
        return;
      }
      const double t = std::chrono::duration<double>(Clock::now() - start).count();
      state.SetIterationTime(t);
      rates.push_back(kBurst / t);
    }
    if (rates.empty()) return;
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    state.counters["samples_per_s"] = median;
    (batched_ ? g_batchedRate : g_unbatchedRate) = median;
    if (g_unbatchedRate > 0 && g_batchedRate > 0) state.counters["batched_over_unbatched"] = g_batchedRate / g_unbatchedRate;
  }

 protected:
  BatchRate() {
    withReply_ = true;
    pairLimits_ = &kRateLimits;
    pairReaderKeepsAll_ = true;
  }
  void TearDown() override {
    if (replyA_.endpoint != nullptr && !isChild()) {
      int failReason = 0;
      replyA_.ops()->setLocalEndpointListener(replyA_.ops(), &failReason, replyA_.endpoint, nullptr, 0, worker_);
    }
    if (!isChild()) {
      child_.release();
      EXPECT_EQ(0, child_.finish(20000)) << "the sink's process failed";
    }
    ProcessPairTest::TearDown();
  }

  void run(const char *name) {
    startWithChild("batch_rate_sink");
    if (HasFatalFailure()) return;
    int failReason = 0;
    ASSERT_EQ(1, replyA_.ops()->setLocalEndpointListener(replyA_.ops(), &failReason, replyA_.endpoint,
                                                         &replies_.listener, kDataAvailable, worker_))
        << std::hex << failReason;
    g_rate = this;
    benchmark::RegisterBenchmark(name, [](benchmark::State &state) { g_rate->bursts(state); })
        ->Arg(kBurst)
        ->UseManualTime();
    static benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    g_rate = nullptr;
  }

  static BatchRate *g_rate;
  bool batched_ = false;
  int32_t value_ = 0;
  CountingListener replies_;
};

BatchRate *BatchRate::g_rate = nullptr;

class BatchRateUnbatched : public BatchRate {};
TEST_F(BatchRateUnbatched, DISABLED_Benchmarks) { run("BM_OneWayRate_Unbatched"); }

class BatchRateBatched : public BatchRate {
 protected:
  BatchRateBatched() {
    batched_ = true;
    pairWriterBatch_ = &kRateBatch;
  }
};
TEST_F(BatchRateBatched, DISABLED_Benchmarks) {
  run("BM_OneWayRate_Batched");
  if (g_unbatchedRate > 0 && g_batchedRate > 0) {
    std::printf("one-way rate of 64-octet samples: %.0f/s unbatched, %.0f/s batched (%.2f x)\n", g_unbatchedRate,
                g_batchedRate, g_batchedRate / g_unbatchedRate);
  }
}

// The sink's side, run only in the child: every sample is taken on the receive thread and each
// completed burst answered on the way back, until the parent lets it finish.
class BatchRateSink : public BatchRate {};
KORVANE_CHILD_MODE(batch_rate_sink) {
  return ProcessPair_runChild(argc, argv, "BatchRateSink.DISABLED_SinkInTheChild");
}
TEST_F(BatchRateSink, DISABLED_SinkInTheChild) {
  CountingListener sink;
  startInChild([&] {
    sink.replyWriter = replyB_.endpoint;
    int failReason = 0;
    EXPECT_EQ(1, b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, &sink.listener,
                                                    kDataAvailable, worker_))
        << std::hex << failReason;
  });
  EXPECT_TRUE(waitForRelease(3600 * 1000)) << "the benchmark's process did not let the sink finish";
  int failReason = 0;
  b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, nullptr, 0, worker_);
  EXPECT_EQ(0, sink.failures.load()) << "takes or answers that failed";
}

}  // namespace
}  // namespace korvane::test

int main(int argc, char **argv) {
  int exitCode = 0;
  if (korvane::test::runChildModeIfRequested(argc, argv, &exitCode)) return exitCode;
  benchmark::Initialize(&argc, argv);
  std::string filter = "--gtest_filter=BatchRateUnbatched.DISABLED_Benchmarks:BatchRateBatched.DISABLED_Benchmarks";
  char program[] = "batch-rate";
  char alsoDisabled[] = "--gtest_also_run_disabled_tests";
  char brief[] = "--gtest_brief=1";
  char *gtestArgv[] = {program, filter.data(), alsoDisabled, brief, nullptr};
  int gtestArgc = 4;
  testing::InitGoogleTest(&gtestArgc, gtestArgv);
  return RUN_ALL_TESTS();
}
