// One-way rate of keyed samples between two participants in two processes over UDPv4 loopback,
// written one by one on the write road and batched on the batch road: A (this process) writes
// bursts of samples as fast as its writer takes them, B (a child process) takes them on its
// receive thread and, once a whole burst is in, writes the count back on its writer of the way
// back; a burst's time runs from its first write to that reply.
//
//   BM_OneWayRate_Unbatched_<placement>/<size>  the pair's reliable KEEP_ALL writer, with the
//                                               watermarks of a default writer
//   BM_OneWayRate_Batched_<placement>/64        the same writer batching ten samples (flushed at
//                                               each burst's end)
//   BM_OneWayRate_Batched100_<placement>/64     the same writer batching a hundred samples, about
//                                               as many as the independent implementation packs
//                                               in a datagram of its stream (see its counters)
//
// Sizes are 64 and 8192 octets of serialized sample (the key, the value, the payload's length
// and the payload). Each variant runs at two placements of the two processes (every thread of
// each): OneCpu, both on the CPU this process starts on, and CpuEach, the child on another CPU
// that this process may use (left out when there is none); --unpinned (or --placement=unpinned)
// runs one placement, Unpinned, where the scheduler puts every thread; --placement=same-cpu or
// cpu-each, as the other benchmark programs take them, runs both.
//
// The writers wait (for at most 5 s) for room in their send window, as an application's writer
// waits for its blocking time. The benchmark's time is the bursts' (manual time). Counters:
//   samples_per_s         the median burst's rate
//   run_samples_per_s     every sample of the run over the whole run's time, pauses and stalls
//                         included; run_over_burst is its ratio to the median burst's
//   datagrams_per_sample  UDP datagrams sent over the run (both processes, every direction: data,
//                         heartbeats, acknowledgements, repairs, replies) per sample written
//   receive_buffer_drops  datagrams the kernel dropped for a full receive buffer (RcvbufErrors)
//   repairs, nacks        samples A's writer sent again, and the negative acknowledgements it got
//   batched_over_unbatched  (batched by ten, 64 octets) the batched rate over the unbatched one
//                         at the same placement
//   protocol_samples_per_s, over_protocol  the protocol layer's synchronous writer's stream
//                         (protocol_reliable_bench's OneWayRate over UDPv4, run first as its own
//                         program from the same folder at the matching placement: same-cpu for
//                         OneCpu, cpu-each for CpuEach), and the median burst's rate over it (unbatched
//                         only); --protocol=off leaves them out
//   cyclone_samples_per_s, over_cyclone, cyclone_datagrams_per_sample  the independent
//                         implementation's reliable keep-all stream (ddsperf pub and sub, as fast
//                         as it publishes, the same size, on the same CPUs), run after each
//                         reported run as its pair (--cyclone=paired, the default; once, the
//                         default of a short run; off), for --cyclone_seconds (3 by default); left
//                         out, said once, where ddsperf is not installed
// The UDP counters are those of /proc/net/snmp: inside the tests' private network namespace
// (scripts/lib.sh, korvane_in_test_namespace) they count this run alone, elsewhere the whole
// host's traffic, which the program says. No goal is checked here.
// KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "presentation/reader/reader_read.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_batch.h"
#include "testsupport/child_process.h"
#include "testsupport/ddsperf_bench.h"
#include "testsupport/ddsperf_pair.h"
#include "testsupport/proc_counters.h"
#include "testsupport/sibling_benchmark.h"
#include "testsupport/test_env.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kBurst = 2000;
// The octets of a sample before its payload: the eight key octets, the value and the payload's
// length.
constexpr uint32_t kSampleHead = 16;
constexpr auto kReplyTimeout = std::chrono::seconds(20);
constexpr PRESStatusKind kDataAvailable = 0x0080;
// Both sides keep every sample; their pools start small and grow as far as the writer's send
// window and the reader's takes let them.
constexpr PRESResourceLimitsQosPolicy kRateLimits = {64, -1, -1, 1, -1, -1, -1, 1};
// Ten samples a batch, flushed when full or at the end of a burst; and a hundred.
constexpr PRESBatchQosPolicy kRateBatch = {1, 64 * 1024, 64 * 1024, 10, PRES_PS_SERVICE_TIME_INFINITE,
                                           PRES_PS_SERVICE_TIME_INFINITE, 1};
constexpr PRESBatchQosPolicy kRateBatch100 = {1, 64 * 1024, 64 * 1024, 100, PRES_PS_SERVICE_TIME_INFINITE,
                                              PRES_PS_SERVICE_TIME_INFINITE, 1};
// How long a write may wait for room in the writer's send window.
constexpr QEXNtpTime kWriteBlockingTime = {5, 0};

// Where the two processes run.
struct Placement {
  const char *name;  // in the benchmark's name
  int parentCpu;     // -1: unpinned
  int childCpu;
};
std::vector<Placement> g_placements;

// Every thread of the process on the CPU (or on every CPU this process started with, for -1);
// false when a thread could not be moved.
cpu_set_t g_startingSet;
bool pinProcess(pid_t pid, int cpu) { return placeProcessOnCpu(pid, cpu, g_startingSet); }

// The median rate of the 64-octet samples, unbatched and batched, by placement, for the ratio.
std::map<std::string, double> g_unbatchedRate, g_batchedRate;

// The protocol benchmark's synchronous stream over UDPv4, by placement and then by "/<size>".
std::map<std::string, std::map<std::string, double>> g_protocolRate;

DdsperfPair g_ddsperf;
std::string g_cyclone;
int g_cycloneSeconds = 3;
int g_cycloneRuns = 0;
double g_minTime = 0.5;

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
  // Bursts of kBurst samples of the size given, at the placement given, each timed from its first
  // write to the sink's answer.
  void bursts(benchmark::State &state, const Placement &placement) {
    if (!pinProcess(getpid(), placement.parentCpu) || !pinProcess(child_.pid(), placement.childCpu)) {
      state.SkipWithError("the processes could not be placed");
      return;
    }
    state.SetLabel(placement.parentCpu < 0 ? std::string("unpinned")
                                           : "CPU " + std::to_string(placement.parentCpu) + " and " +
                                                 std::to_string(placement.childCpu));
    const int64_t size = state.range(0);
    auto sample = std::make_unique<TestTypeSample>();
    sample->key[0] = 3;
    sample->payloadLength = static_cast<uint32_t>(size) - kSampleHead;
    std::memset(sample->payload, 'b', sample->payloadLength);
    auto *writer = reinterpret_cast<PRESPsWriter *>(a_.endpoint);
    std::vector<double> rates;
    const UdpCounters udpBefore = udpCounters();
    const COMMENDLocalWriterStatistics writerBefore = PairParticipant_writerStatistics(a_, worker_);
    const Clock::time_point runStart = Clock::now();
    int64_t written = 0;
    double manualSeconds = 0;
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
      manualSeconds += t;
      rates.push_back(kBurst / t);
      written += kBurst;
    }
    const double run = std::chrono::duration<double>(Clock::now() - runStart).count();
    const UdpCounters udpAfter = udpCounters();
    const COMMENDLocalWriterStatistics writerAfter = PairParticipant_writerStatistics(a_, worker_);
    if (rates.empty() || written == 0) return;
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    const double whole = static_cast<double>(written) / run;
    state.counters["samples_per_s"] = median;
    state.counters["run_samples_per_s"] = whole;
    state.counters["run_over_burst"] = whole / median;
    if (udpBefore.valid && udpAfter.valid) {
      state.counters["datagrams_per_sample"] =
          static_cast<double>(udpAfter.outDatagrams - udpBefore.outDatagrams) / static_cast<double>(written);
      state.counters["receive_buffer_drops"] =
          static_cast<double>(udpAfter.receiveBufferErrors - udpBefore.receiveBufferErrors);
    }
    state.counters["repairs"] = static_cast<double>(writerAfter.pulled_sample_count - writerBefore.pulled_sample_count);
    state.counters["nacks"] = static_cast<double>(writerAfter.received_nack_count - writerBefore.received_nack_count);
    // The protocol layer's writer sends one by one: the unbatched stream's match.
    if (const auto protocol = g_protocolRate.find(placement.name); !batched_ && protocol != g_protocolRate.end()) {
      if (const auto r = protocol->second.find("/" + std::to_string(size)); r != protocol->second.end() && r->second > 0) {
        state.counters["protocol_samples_per_s"] = r->second;
        state.counters["over_protocol"] = median / r->second;
      }
    }
    if (manualSeconds >= g_minTime) besideCyclone(state, placement, size, median);
    // The batched_over_unbatched ratio is ten a batch's.
    if (size == 64 && pairWriterBatch_ != &kRateBatch100) {
      (batched_ ? g_batchedRate : g_unbatchedRate)[placement.name] = median;
      const auto u = g_unbatchedRate.find(placement.name), b = g_batchedRate.find(placement.name);
      if (u != g_unbatchedRate.end() && b != g_batchedRate.end()) {
        state.counters["batched_over_unbatched"] = b->second / u->second;
      }
    }
  }

  // The independent implementation's stream of the same size on the same CPUs, run now as this
  // run's pair.
  static void besideCyclone(benchmark::State &state, const Placement &placement, int64_t size, double median) {
    if (g_cyclone == "off" || (g_cyclone == "once" && g_cycloneRuns > 0) || !g_ddsperf.available()) return;
    ++g_cycloneRuns;
    setDdsperfStreamCounters(state, g_ddsperf, size, placement.parentCpu, placement.childCpu, g_cycloneSeconds, median);
  }

 protected:
  BatchRate() {
    withReply_ = true;
    pairLimits_ = &kRateLimits;
    pairReaderKeepsAll_ = true;
    // The watermarks of a writer made with the defaults (as the round-trip benchmark's writer
    // has): the pair's own (1 and 3), which its queue-status tests want crossed at once, are crossed
    // by every acknowledgement of a stream, each crossing a switch of the fast heartbeats on the
    // event thread and a heartbeat of its own.
    pairWriterAdjust_ = [](PRESPsWriterProperty *w) {
      pairWriterWithDefaultWatermarks(w);
      w->reliability.maxBlockingTime = kWriteBlockingTime;
    };
  }
  void TearDown() override {
    if (replyA_.endpoint != nullptr && !isChild()) {
      int failReason = 0;
      replyA_.ops()->setLocalEndpointListener(replyA_.ops(), &failReason, replyA_.endpoint, nullptr, 0, worker_);
    }
    finishChild(20000, "the sink's process failed");
    ProcessPairTest::TearDown();
  }

  void run(const char *name, std::vector<int64_t> sizes) {
    startWithChild("batch_rate_sink");
    if (HasFatalFailure()) return;
    int failReason = 0;
    ASSERT_EQ(1, replyA_.ops()->setLocalEndpointListener(replyA_.ops(), &failReason, replyA_.endpoint,
                                                         &replies_.listener, kDataAvailable, worker_))
        << std::hex << failReason;
    g_rate = this;
    for (const Placement &p : g_placements) {
      auto *b = benchmark::RegisterBenchmark((std::string(name) + "_" + p.name).c_str(),
                                             [p](benchmark::State &state) { g_rate->bursts(state, p); });
      for (int64_t size : sizes) b->Arg(size);
      b->UseManualTime();
    }
    static benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    g_rate = nullptr;
    pinProcess(getpid(), -1);
  }

  static BatchRate *g_rate;
  bool batched_ = false;
  int32_t value_ = 0;
  CountingListener replies_;
};

BatchRate *BatchRate::g_rate = nullptr;

class BatchRateUnbatched : public BatchRate {};
TEST_F(BatchRateUnbatched, DISABLED_Benchmarks) { run("BM_OneWayRate_Unbatched", {64, 8192}); }

class BatchRateBatched : public BatchRate {
 protected:
  BatchRateBatched() {
    batched_ = true;
    pairWriterBatch_ = &kRateBatch;
  }
};
TEST_F(BatchRateBatched, DISABLED_Benchmarks) {
  run("BM_OneWayRate_Batched", {64});
  for (const auto &[placement, unbatched] : g_unbatchedRate) {
    const auto batched = g_batchedRate.find(placement);
    if (batched == g_batchedRate.end()) continue;
    std::printf("one-way rate of 64-octet samples (%s): %.0f/s unbatched, %.0f/s batched (%.2f x)\n",
                placement.c_str(), unbatched, batched->second, batched->second / unbatched);
  }
}

class BatchRateBatched100 : public BatchRate {
 protected:
  BatchRateBatched100() {
    batched_ = true;
    pairWriterBatch_ = &kRateBatch100;
  }
};
TEST_F(BatchRateBatched100, DISABLED_Benchmarks) { run("BM_OneWayRate_Batched100", {64}); }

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
  bool unpinned = false;
  bool protocolOff = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unpinned") == 0 || std::strcmp(argv[i], "--placement=unpinned") == 0) {
      unpinned = true;
    } else if (std::strncmp(argv[i], "--placement=", 12) == 0) {
      // same-cpu and cpu-each, as another program names its placement: this one runs both.
    } else if (std::strcmp(argv[i], "--protocol=off") == 0) {
      protocolOff = true;
    } else if (std::strncmp(argv[i], "--cyclone=", 10) == 0) {
      korvane::test::g_cyclone = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--cyclone_seconds=", 18) == 0) {
      korvane::test::g_cycloneSeconds = std::max(2, static_cast<int>(std::strtol(argv[i] + 18, nullptr, 10)));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  korvane::test::g_cyclone = korvane::test::ddsperfPairingMode(korvane::test::g_cyclone, argc, argv);
  if (korvane::test::g_cyclone.empty()) {
    std::fprintf(stderr, "unknown --cyclone (paired, once or off)\n");
    return 1;
  }
  korvane::test::g_minTime = korvane::test::benchmarkMinTime(argc, argv);
  benchmark::Initialize(&argc, argv);
  using korvane::test::g_placements;
  sched_getaffinity(0, sizeof korvane::test::g_startingSet, &korvane::test::g_startingSet);
  const int first = sched_getcpu();
  if (unpinned || first < 0) {
    if (!unpinned) std::fprintf(stderr, "cannot tell this process's CPU: running unpinned\n");
    g_placements.push_back({"Unpinned", -1, -1});
  } else {
    g_placements.push_back({"OneCpu", first, first});
    int second = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && second < 0; ++cpu) {
      if (cpu != first && CPU_ISSET(cpu, &korvane::test::g_startingSet)) second = cpu;
    }
    if (second >= 0) {
      g_placements.push_back({"CpuEach", first, second});
    } else {
      std::fprintf(stderr, "one CPU only: the placement with a CPU for each process is left out\n");
    }
  }
  // The protocol layer's synchronous stream at each placement, before this program pins anything
  // (--protocol=off leaves it out, as another benchmark program that runs this one asks).
  for (const auto &p : g_placements) {
    if (protocolOff) break;
    const char *placement = std::strcmp(p.name, "OneCpu") == 0 ? "same-cpu"
                            : std::strcmp(p.name, "CpuEach") == 0 ? "cpu-each"
                                                                  : "unpinned";
    korvane::test::g_protocolRate[p.name] = korvane::test::runSiblingBenchmarkCounter(
        "protocol_reliable_bench", "^BM_OneWayRate_ReliableUDPv4_PlainSocket/", "BM_OneWayRate_ReliableUDPv4_PlainSocket",
        placement, argc, argv, "over_protocol", "reliable_per_s");
    for (const auto &[size, rate] : korvane::test::g_protocolRate[p.name]) {
      std::printf("protocol benchmark (%s): synchronous stream%s %.0f samples/s\n", p.name, size.c_str(), rate);
    }
  }
  std::fflush(stdout);
  if (!korvane::test::inPrivateNamespace()) {
    std::fprintf(stderr, "not in the tests' network namespace: the UDP counters count the whole host's traffic\n");
  }
  std::string filter =
      "--gtest_filter=BatchRateUnbatched.DISABLED_Benchmarks:BatchRateBatched.DISABLED_Benchmarks:"
      "BatchRateBatched100.DISABLED_Benchmarks";
  char program[] = "batch-rate";
  char alsoDisabled[] = "--gtest_also_run_disabled_tests";
  char brief[] = "--gtest_brief=1";
  char *gtestArgv[] = {program, filter.data(), alsoDisabled, brief, nullptr};
  int gtestArgc = 4;
  testing::InitGoogleTest(&gtestArgc, gtestArgv);
  return RUN_ALL_TESTS();
}
