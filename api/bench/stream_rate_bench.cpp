// One-way rate of Key8 samples through the function interface between two processes over UDPv4
// loopback: A (this process) writes bursts of samples on "StreamData" with a typed reliable
// KEEP_ALL writer as fast as the writer takes them, B (a child process) takes them in its reader
// listener on its receive thread and, once a whole burst is in, writes the count back on
// "StreamCount"; a burst's time runs from its first write to that reply.
//
//   BM_StreamRate_Unbatched_<placement>/<size>  the writer sends sample by sample
//   BM_StreamRate_Batched_<placement>/64        the same writer batching ten samples (flushed at
//                                               each burst's end)
//
// Sizes are 64 and 8192 octets of serialized sample (the key, the value, the payload's length and
// the payload). Placements: OneCpu, both processes (every thread of each) on the CPU this process
// starts on, and CpuEach, the child on another CPU this process may use (left out when there is
// none); --unpinned runs one placement, Unpinned.
//
// The writer waits (at most 5 s) for room in its send window, as its QoS's blocking time says.
// Counters:
//   samples_per_s          the median burst's rate
//   run_samples_per_s      every sample of the run over the whole run's time
//   datagrams_per_sample   UDP datagrams both processes sent over the run (data, heartbeats,
//                          acknowledgements, repairs, replies) per sample, from /proc/net/snmp:
//                          inside the tests' private namespace (scripts/lib.sh,
//                          korvane_in_test_namespace) they count this run alone when nothing
//                          else runs there
//   receive_buffer_drops   datagrams the kernel dropped for a full receive buffer (RcvbufErrors)
//   m1_samples_per_s, over_m1  the presentation layer's stream of the same kind, size and
//                          placement (presentation_batch_rate_bench, its own program from the same
//                          folder, run after each reported run for its match alone, as its pair,
//                          with --m1=paired, the default, or all of it once before the first with
//                          --m1=once, the default of a short run), and the median burst's rate over
//                          it
//   cyclone_samples_per_s, over_cyclone, cyclone_datagrams_per_sample  the independent
//                          implementation's reliable keep-all stream (ddsperf pub and sub, as fast
//                          as it publishes, the same size, on the same CPUs), run after each
//                          reported run as its pair (--cyclone=paired, the default; once, the
//                          default of a short run; off), for --cyclone_seconds (3 by default); left
//                          out, said once, where ddsperf is not installed
// No goal is checked here. The child is bound to this process (it dies with it) and is released
// and reaped when the run ends. KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/bench/bench_pair_support.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_data_writer_write.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "testsupport/child_process.h"
#include "testsupport/ddsperf_bench.h"
#include "testsupport/ddsperf_pair.h"
#include "testsupport/proc_counters.h"
#include "testsupport/sibling_benchmark.h"
#include "testsupport/test_env.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kBurst = 2000;
constexpr uint32_t kSampleHead = 16;
constexpr auto kReplyTimeout = std::chrono::seconds(20);
constexpr auto kMatchTimeout = std::chrono::seconds(30);
// Ten samples a batch, flushed when full or at the end of a burst.
constexpr DDS_Long kBatchSamples = 10;

// Where the two processes run.
struct Placement {
  const char *name;  // in the benchmark's name
  int parentCpu;     // -1: unpinned
  int childCpu;
};
std::vector<Placement> g_placements;
cpu_set_t g_startingSet;

bool pinProcess(pid_t pid, int cpu) { return placeProcessOnCpu(pid, cpu, g_startingSet); }

// The presentation benchmark's median rates, by "<Unbatched|Batched>_<placement>/<size>".
std::map<std::string, double> g_m1Rates;
// Whether the presentation benchmark runs again after each reported run for that run's match alone
// (--m1=paired, the default), or all of it once before the first (--m1=once, the default of a
// short run); this program's arguments, which it passes on.
bool g_m1Paired = true;
int g_argc = 0;
char **g_argv = nullptr;

DdsperfPair g_ddsperf;
std::string g_cyclone;
int g_cycloneSeconds = 3;
int g_cycloneRuns = 0;
double g_minTime = 0.5;

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// One side's participant: UDPv4 alone on the port block, loopback only, the Key8 plug-in
// registered and both topics.
struct Participant {
  DDS_DomainParticipantFactory *factory = nullptr;
  DDS_DomainParticipant *participant = nullptr;
  DDS_Topic *data = nullptr;
  DDS_Topic *count = nullptr;
  DDS_Publisher *publisher = nullptr;
  DDS_Subscriber *subscriber = nullptr;
  TestType key8{TestTypeKind::Key8};

  // Null when made; else what failed.
  const char *create(uint32_t portBase) {
    factory = DDS_DomainParticipantFactory_get_instance();
    if (factory == nullptr) return "factory";
    DDS_DomainParticipantQos qos;
    BenchPair_participantQos(&qos, factory, portBase, DDS_TRANSPORTBUILTIN_UDPv4, "builtin.udpv4://127.0.0.1");
    participant = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&qos);
    if (participant == nullptr) return "participant";
    if (registerKey8Type(participant, key8) != DDS_RETCODE_OK) return "Key8 type";
    data = DDS_DomainParticipant_create_topic(participant, "StreamData", kKey8TypeName, &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                              DDS_STATUS_MASK_NONE);
    count = DDS_DomainParticipant_create_topic(participant, "StreamCount", kKey8TypeName, &DDS_TOPIC_QOS_DEFAULT,
                                               nullptr, DDS_STATUS_MASK_NONE);
    if (data == nullptr || count == nullptr) return "topics";
    publisher = DDS_DomainParticipant_create_publisher(participant, &DDS_PUBLISHER_QOS_DEFAULT, nullptr,
                                                       DDS_STATUS_MASK_NONE);
    subscriber = DDS_DomainParticipant_create_subscriber(participant, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr,
                                                         DDS_STATUS_MASK_NONE);
    if (publisher == nullptr || subscriber == nullptr) return "groups";
    return nullptr;
  }
  // A reliable KEEP_ALL writer that waits up to 5 s for room, batching when asked.
  Key8TestWriter *writer(DDS_Topic *topic, bool batched) {
    DDS_DataWriterQos q;
    DDS_DataWriterQos_initialize(&q);
    q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    q.reliability.max_blocking_time = {5, 0};
    q.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    if (batched) {
      q.batch.enable = DDS_BOOLEAN_TRUE;
      q.batch.max_samples = kBatchSamples;
      q.batch.max_data_bytes = 64 * 1024;
    }
    DDS_DataWriter *w = DDS_Publisher_create_datawriter(publisher, topic, &q, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataWriterQos_finalize(&q);
    return w != nullptr ? Key8TypedWriter::narrow(w) : nullptr;
  }
  DDS_DataReader *reader(DDS_Topic *topic, const DDS_DataReaderListener *listener) {
    return BenchPair_reliableReader(subscriber, topic, listener);
  }
  void destroy() { BenchPair_destroy(factory, &participant); }
};

// Takes every sample the reader has and hands each valid one to f; the samples taken, -1 when the
// take failed.
template <typename F>
int64_t takeEach(DDS_DataReader *reader, F f) {
  Key8TestReader *typed = Key8TypedReader::narrow(reader);
  Key8TestSampleSeq data;
  DDS_SampleInfoSeq infos;
  const DDS_ReturnCode_t rc = Key8TypedReader::readOrTake(typed, &data, &infos, DDS_LENGTH_UNLIMITED,
                                                          DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                          DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
  if (rc != DDS_RETCODE_OK) return rc == DDS_RETCODE_NO_DATA ? 0 : -1;
  int64_t n = 0;
  for (DDS_Long i = 0; i < Key8TestSampleSeq_get_length(&data); ++i) {
    if (DDS_SampleInfoSeq_get_reference(&infos, i)->valid_data) {
      f(*Key8TestSampleSeq_get_reference(&data, i));
      ++n;
    }
  }
  return Key8TypedReader::returnLoan(typed, &data, &infos) == DDS_RETCODE_OK ? n : -1;
}

// ---------------------------------------------------------------------------------------------
// B: the sink, in the child.
// ---------------------------------------------------------------------------------------------

struct Sink {
  Key8TestWriter *count = nullptr;
  int64_t taken = 0;  // on the receive thread only
  std::atomic<int> failures{0};
};

int runSink(int argc, char **argv) {
  // argv: port base, directory.
  if (argc < 2) return 2;
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return 3;
  const auto portBase = static_cast<uint32_t>(std::strtoul(argv[0], nullptr, 10));
  const std::string directory = argv[1];
  Participant b;
  if (const char *failed = b.create(portBase); failed != nullptr) {
    std::fprintf(stderr, "sink: %s not made\n", failed);
    return 1;
  }
  static Sink sink;
  sink.count = b.writer(b.count, false);
  DDS_DataReaderListener listener{};
  listener.listener_data = &sink;
  // On the receive thread: each completed burst is answered with the count so far.
  listener.on_data_available = [](void *data, DDS_DataReader *reader) {
    auto *s = static_cast<Sink *>(data);
    const int64_t n = takeEach(reader, [](const TestTypeSample &) {});
    if (n < 0) {
      s->failures.fetch_add(1);
      return;
    }
    const int64_t before = s->taken;
    s->taken += n;
    if (s->taken / kBurst > before / kBurst) {
      auto reply = makeTestSample(9, static_cast<int32_t>(s->taken / kBurst * kBurst));
      if (Key8TypedWriter::write(s->count, reply.get(), &DDS_HANDLE_NIL) != DDS_RETCODE_OK) s->failures.fetch_add(1);
    }
  };
  DDS_DataReader *data = b.reader(b.data, &listener);
  if (sink.count == nullptr || data == nullptr) {
    std::fprintf(stderr, "sink: endpoints not made\n");
    return 1;
  }
  const auto until = Clock::now() + kMatchTimeout;
  while (!BenchPair_matched(Key8TypedWriter::asDataWriter(sink.count), data) && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::ofstream(directory + "/sink.ready") << "1\n";
  while (!exists(directory + "/release")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  DDS_SampleRejectedStatus rejected{};
  DDS_SampleLostStatus lost{};
  DDS_DataReader_get_sample_rejected_status(data, &rejected);
  DDS_DataReader_get_sample_lost_status(data, &lost);
  // A burst that did not come in whole: what the reader saw of it.
  if (sink.taken % kBurst != 0 || rejected.total_count != 0 || lost.total_count != 0) {
    std::fprintf(stderr, "sink: %lld taken, %d rejected, %d lost\n", static_cast<long long>(sink.taken),
                 static_cast<int>(rejected.total_count), static_cast<int>(lost.total_count));
  }
  b.destroy();
  return sink.failures.load() == 0 ? 0 : 1;
}

KORVANE_CHILD_MODE(stream_sink) { return runSink(argc, argv); }

// ---------------------------------------------------------------------------------------------
// A: the benchmark's side.
// ---------------------------------------------------------------------------------------------

class Session {
 public:
  // Empty when ready; else what failed.
  std::string start() {
    enterEmptyProfileDirectory();
    portBase_ = claimTestPorts(38000, 64, 16);
    if (portBase_ == 0) return "no free block of test ports";
    char pattern[] = "/tmp/korvane-stream-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return "no directory";
    directory_ = pattern;
    if (const char *failed = a_.create(portBase_); failed != nullptr) return std::string(failed) + " not made";
    unbatched_ = a_.writer(a_.data, false);
    batched_ = a_.writer(a_.data, true);
    DDS_DataReaderListener listener{};
    listener.listener_data = this;
    listener.on_data_available = [](void *data, DDS_DataReader *reader) {
      auto *self = static_cast<Session *>(data);
      int32_t top = -1;
      takeEach(reader, [&top](const TestTypeSample &s) { top = std::max(top, s.value); });
      std::lock_guard<std::mutex> g(self->mutex_);
      self->answered_ = std::max<int64_t>(self->answered_, top);
      self->replied_.notify_one();
    };
    counts_ = a_.reader(a_.count, &listener);
    if (unbatched_ == nullptr || batched_ == nullptr || counts_ == nullptr) return "endpoints not made";
    child_ = spawnChild("stream_sink", {std::to_string(portBase_), directory_});
    if (child_ <= 0) return "sink not started";
    const auto until = Clock::now() + kMatchTimeout;
    while (!(BenchPair_matched(Key8TypedWriter::asDataWriter(unbatched_), counts_) &&
             BenchPair_matched(Key8TypedWriter::asDataWriter(batched_), counts_) &&
             exists(directory_ + "/sink.ready"))) {
      if (Clock::now() >= until) return "the two processes did not match";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
  }
  void stop() {
    if (child_ > 0) {
      std::ofstream(directory_ + "/release") << "1\n";
      const int status = waitChild(child_, 30000);
      if (status != 0) std::fprintf(stderr, "sink process ended with %d\n", status);
      child_ = -1;
    }
    a_.destroy();
    for (const char *f : {"/sink.ready", "/release"}) std::remove((directory_ + f).c_str());
    if (!directory_.empty()) rmdir(directory_.c_str());
  }

  void bursts(benchmark::State &state, const Placement &placement, bool batched) {
    if (!pinProcess(getpid(), placement.parentCpu) || !pinProcess(child_, placement.childCpu)) {
      state.SkipWithError("the processes could not be placed");
      return;
    }
    state.SetLabel(placement.parentCpu < 0 ? std::string("unpinned")
                                           : "CPU " + std::to_string(placement.parentCpu) + " and " +
                                                 std::to_string(placement.childCpu));
    const int64_t size = state.range(0);
    auto sample = makeTestSample(3, 0, static_cast<uint32_t>(size) - kSampleHead);
    Key8TestWriter *writer = batched ? batched_ : unbatched_;
    std::vector<double> rates;
    double manualSeconds = 0;
    int64_t written = 0;
    const UdpCounters udpBefore = udpCounters();
    const Clock::time_point runStart = Clock::now();
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      for (int32_t i = 0; i < kBurst; ++i) {
        sample->value = static_cast<int32_t>(++sent_);
        if (Key8TypedWriter::write(writer, sample.get(), &DDS_HANDLE_NIL) != DDS_RETCODE_OK) {
          state.SkipWithError("a write was refused");
          return;
        }
      }
      if (batched && DDS_DataWriter_flush(Key8TypedWriter::asDataWriter(writer)) != DDS_RETCODE_OK) {
        state.SkipWithError("the burst's last batch could not be flushed");
        return;
      }
      if (!awaitCount(sent_)) {
        char why[128];
        std::snprintf(why, sizeof why, "the sink did not answer the burst in time (%lld written, %lld answered)",
                      static_cast<long long>(sent_), static_cast<long long>(answeredNow()));
        state.SkipWithError(why);
        broken_ = true;  // samples of this burst still on their way: the next run takes a new pair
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
    if (rates.empty() || written == 0) return;
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    state.counters["samples_per_s"] = median;
    state.counters["run_samples_per_s"] = static_cast<double>(written) / run;
    if (udpBefore.valid && udpAfter.valid) {
      state.counters["datagrams_per_sample"] =
          static_cast<double>(udpAfter.outDatagrams - udpBefore.outDatagrams) / static_cast<double>(written);
      state.counters["receive_buffer_drops"] =
          static_cast<double>(udpAfter.receiveBufferErrors - udpBefore.receiveBufferErrors);
    }
    const std::string m1Name =
        std::string(batched ? "Batched_" : "Unbatched_") + placement.name + "/" + std::to_string(size);
    if (g_m1Paired && manualSeconds >= g_minTime) {
      // The presentation layer's matching stream, run now as this run's pair, starting on the CPUs
      // this process started with (it places its two processes as this one does).
      g_m1Rates.erase(m1Name);
      cpu_set_t pinned;
      const bool restore = pthread_getaffinity_np(pthread_self(), sizeof pinned, &pinned) == 0 &&
                           pthread_setaffinity_np(pthread_self(), sizeof g_startingSet, &g_startingSet) == 0;
      for (const auto &[name, rate] : runSiblingBenchmarkCounter(
               "presentation_batch_rate_bench", "^BM_OneWayRate_" + m1Name + "/", "BM_OneWayRate_",
               placement.parentCpu < 0 ? "unpinned" : "same-cpu",
               g_argc, g_argv, "over_m1", "samples_per_s", {"--cyclone=off", "--protocol=off"})) {
        g_m1Rates[name] = rate;
      }
      if (restore) pthread_setaffinity_np(pthread_self(), sizeof pinned, &pinned);
    }
    const auto m1 = g_m1Rates.find(m1Name);
    if (m1 != g_m1Rates.end() && m1->second > 0) {
      state.counters["m1_samples_per_s"] = m1->second;
      state.counters["over_m1"] = median / m1->second;
    }
    if (manualSeconds >= g_minTime) besideCyclone(state, placement, size, median);
  }

  bool broken() const { return broken_; }

 private:
  int64_t answeredNow() {
    std::lock_guard<std::mutex> g(mutex_);
    return answered_;
  }
  // Until the sink answered the count (at most kReplyTimeout).
  bool awaitCount(int64_t count) {
    std::unique_lock<std::mutex> g(mutex_);
    return replied_.wait_for(g, kReplyTimeout, [&] { return answered_ >= count; });
  }
  static void besideCyclone(benchmark::State &state, const Placement &placement, int64_t size, double median) {
    if (g_cyclone == "off" || (g_cyclone == "once" && g_cycloneRuns > 0) || !g_ddsperf.available()) return;
    ++g_cycloneRuns;
    setDdsperfStreamCounters(state, g_ddsperf, size, placement.parentCpu, placement.childCpu, g_cycloneSeconds, median);
  }

  uint32_t portBase_ = 0;
  std::string directory_;
  Participant a_;
  Key8TestWriter *unbatched_ = nullptr;
  Key8TestWriter *batched_ = nullptr;
  DDS_DataReader *counts_ = nullptr;
  pid_t child_ = -1;
  std::mutex mutex_;
  std::condition_variable replied_;
  int64_t answered_ = 0;  // the highest count the sink answered
  int64_t sent_ = 0;
  bool broken_ = false;
};

std::unique_ptr<Session> g_session;
bool g_sessionFailed = false;

void benchmarkBursts(benchmark::State &state, const Placement &placement, bool batched) {
  if (g_session != nullptr && g_session->broken()) {
    g_session->stop();
    g_session.reset();
  }
  if (g_session == nullptr && !g_sessionFailed) {
    g_session = std::make_unique<Session>();
    if (const std::string why = g_session->start(); !why.empty()) {
      g_session->stop();
      g_session.reset();
      g_sessionFailed = true;
      std::fprintf(stderr, "no pair: %s\n", why.c_str());
    }
  }
  if (g_session == nullptr) {
    state.SkipWithError("the pair could not be made");
    for (auto _ : state) {
    }
    return;
  }
  g_session->bursts(state, placement, batched);
}

}  // namespace
}  // namespace korvane::test

int main(int argc, char **argv) {
  int exitCode = 0;
  if (korvane::test::runChildModeIfRequested(argc, argv, &exitCode)) return exitCode;
  bool unpinned = false;
  std::string m1;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unpinned") == 0) {
      unpinned = true;
    } else if (std::strncmp(argv[i], "--m1=", 5) == 0) {
      m1 = argv[i] + 5;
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
  m1 = korvane::test::ddsperfPairingMode(m1, argc, argv);
  if (m1 != "paired" && m1 != "once") {
    std::fprintf(stderr, "unknown --m1 (paired or once)\n");
    return 1;
  }
  korvane::test::g_m1Paired = m1 == "paired";
  benchmark::Initialize(&argc, argv);
  korvane::test::g_argc = argc;
  korvane::test::g_argv = argv;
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
  if (!korvane::test::inPrivateNamespace()) {
    std::fprintf(stderr, "not in the tests' network namespace: the UDP counters count the whole host's traffic\n");
  }
  // The presentation layer's streams, at the same placements (it runs them all itself), once
  // before all when they are not paired.
  if (!korvane::test::g_m1Paired) {
    korvane::test::g_m1Rates = korvane::test::runSiblingBenchmarkCounter(
        "presentation_batch_rate_bench", "^BM_OneWayRate_(Unbatched|Batched)_", "BM_OneWayRate_",
        unpinned ? "unpinned" : "same-cpu",
        argc, argv, "over_m1", "samples_per_s", {"--cyclone=off", "--protocol=off"});
  }
  for (const auto &[name, rate] : korvane::test::g_m1Rates) {
    std::printf("presentation benchmark: %s %.0f samples/s\n", name.c_str(), rate);
  }
  std::fflush(stdout);
  for (const auto &p : g_placements) {
    for (const bool batched : {false, true}) {
      const std::string name = std::string("BM_StreamRate_") + (batched ? "Batched_" : "Unbatched_") + p.name;
      auto *b = benchmark::RegisterBenchmark(name.c_str(), [p, batched](benchmark::State &state) {
        korvane::test::benchmarkBursts(state, p, batched);
      });
      b->Arg(64);
      if (!batched) b->Arg(8192);
      b->UseManualTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  if (korvane::test::g_session != nullptr) korvane::test::g_session->stop();
  korvane::test::g_session.reset();
  benchmark::Shutdown();
  return 0;
}
