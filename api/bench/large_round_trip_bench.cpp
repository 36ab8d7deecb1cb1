// Round trips of large "DDS::KeyedOctets" samples through the function interface between two
// processes: A (this process) writes a sample on "LargePing" with an asynchronous reliable writer
// (publish mode ASYNCHRONOUS over the default flow controller), which sends it as DATA_FRAG; B (a
// child process) takes it in its reader listener's data available, on its receive thread, and
// writes it back on "LargePong" through its own asynchronous writer; A's reader listener takes the
// reply and wakes the benchmark's thread, which writes the next.
//
//   BM_LargeRoundTrip_UDPv4/<size>   64 kB + 4, 200 kB and 1 MB of value, UDPv4 on loopback alone.
//
// The benchmark's time is the round trip (manual time). Counters: median_us and p99_us of the round
// trips, MB_per_s (twice the size over the median), and over_protocol: the median over that of the
// protocol layer's round trip of the same size through its asynchronous writers
// (BM_AsyncRoundTrip_ReliableUDPv4 of protocol_reliable_bench, run first as its own program from
// the same folder with the same placement; left out when it is not there).
//
// Placements (--placement=): same-cpu, the default, puts both processes on the CPU this one
// starts on; unpinned lets the scheduler place every thread. The child dies with this process.
// KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/bench/sibling_bench.h"
#include "api/bench/bench_pair_support.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/keyed_octets_endpoints.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "testsupport/child_process.h"
#include "testsupport/test_ports.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

using OctetsReader = KeyedOctetsTypedReader;
using OctetsWriter = KeyedOctetsTypedWriter;

using Clock = std::chrono::steady_clock;
constexpr const char *kType = "DDS::KeyedOctets";
constexpr auto kReplyTimeout = std::chrono::seconds(10);
constexpr auto kMatchTimeout = std::chrono::seconds(30);

std::string g_placementArgument = "same-cpu";
std::string g_placement = "unpinned";
// The protocol benchmark's medians by size.
std::map<int64_t, double> g_protocolMedians;

double percentile(std::vector<double> v, int p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// The sequence number a sample carries in its first four octets.
int32_t sequenceOf(const DDS_KeyedOctets &s) {
  int32_t n = -1;
  if (s.value != nullptr && s.length >= 4) std::memcpy(&n, s.value, sizeof n);
  return n;
}

// One side's participant: UDPv4 on loopback alone on the port block, values of up to 2 MB, both
// topics, an asynchronous reliable writer and a reliable reader.
struct Side {
  DDS_DomainParticipantFactory *factory = nullptr;
  DDS_DomainParticipant *participant = nullptr;
  DDS_Topic *ping = nullptr;
  DDS_Topic *pong = nullptr;
  DDS_Publisher *publisher = nullptr;
  DDS_Subscriber *subscriber = nullptr;

  const char *create(uint32_t portBase) {
    factory = DDS_DomainParticipantFactory_get_instance();
    if (factory == nullptr) return "factory";
    DDS_DomainParticipantQos qos;
    BenchPair_participantQos(&qos, factory, portBase, DDS_TRANSPORTBUILTIN_UDPv4, "builtin.udpv4://127.0.0.1");
    addTestParticipantProperty(&qos, "dds.builtin_type.keyed_octets.max_size", "2097152");
    participant = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&qos);
    if (participant == nullptr) return "participant";
    if (DDS_KeyedOctetsTypeSupport_register_type(participant, kType) != DDS_RETCODE_OK) return "type";
    ping = DDS_DomainParticipant_create_topic(participant, "LargePing", kType, &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                              DDS_STATUS_MASK_NONE);
    pong = DDS_DomainParticipant_create_topic(participant, "LargePong", kType, &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                              DDS_STATUS_MASK_NONE);
    if (ping == nullptr || pong == nullptr) return "topics";
    publisher = DDS_DomainParticipant_create_publisher(participant, &DDS_PUBLISHER_QOS_DEFAULT, nullptr,
                                                       DDS_STATUS_MASK_NONE);
    subscriber = DDS_DomainParticipant_create_subscriber(participant, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr,
                                                         DDS_STATUS_MASK_NONE);
    return publisher == nullptr || subscriber == nullptr ? "groups" : nullptr;
  }
  KeyedOctetsTestWriter *writer(DDS_Topic *topic) {
    DDS_DataWriterQos q;
    DDS_DataWriterQos_initialize(&q);
    q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    q.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
    q.history.depth = 1;
    q.publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
    DDS_DataWriter *w = DDS_Publisher_create_datawriter(publisher, topic, &q, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataWriterQos_finalize(&q);
    return w != nullptr ? OctetsWriter::narrow(w) : nullptr;
  }
  DDS_DataReader *reader(DDS_Topic *topic, const DDS_DataReaderListener *listener) {
    return BenchPair_reliableReader(subscriber, topic, listener);
  }
  void destroy() { BenchPair_destroy(factory, &participant); }
};

// Takes every sample the reader has on loan and hands each valid one to f; -1 on a failure.
template <typename F>
int takeEach(DDS_DataReader *reader, F f) {
  KeyedOctetsTestReader *typed = OctetsReader::narrow(reader);
  DDS_KeyedOctetsSeq data;
  DDS_SampleInfoSeq infos;
  const DDS_ReturnCode_t rc = OctetsReader::readOrTake(typed, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                                       DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
  if (rc != DDS_RETCODE_OK) return rc == DDS_RETCODE_NO_DATA ? 0 : -1;
  for (DDS_Long i = 0; i < DDS_KeyedOctetsSeq_get_length(&data); ++i) {
    if (DDS_SampleInfoSeq_get_reference(&infos, i)->valid_data) f(*DDS_KeyedOctetsSeq_get_reference(&data, i));
  }
  return OctetsReader::returnLoan(typed, &data, &infos) == DDS_RETCODE_OK ? 1 : -1;
}

// ---------------------------------------------------------------------------------------------
// B: the echo, in the child.
// ---------------------------------------------------------------------------------------------

struct Echo {
  KeyedOctetsTestWriter *pong = nullptr;
  std::atomic<int> failures{0};
};

int runEcho(int argc, char **argv) {
  // argv: port base, directory.
  if (argc < 2) return 2;
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return 3;
  const auto portBase = static_cast<uint32_t>(std::strtoul(argv[0], nullptr, 10));
  const std::string directory = argv[1];
  Side b;
  if (const char *failed = b.create(portBase); failed != nullptr) {
    std::fprintf(stderr, "echo: %s not made\n", failed);
    return 1;
  }
  static Echo echo;
  echo.pong = b.writer(b.pong);
  DDS_DataReaderListener listener{};
  listener.listener_data = &echo;
  listener.on_data_available = [](void *data, DDS_DataReader *reader) {
    auto *e = static_cast<Echo *>(data);
    if (takeEach(reader, [e](const DDS_KeyedOctets &s) {
          if (OctetsWriter::write(e->pong, &s, &DDS_HANDLE_NIL) != DDS_RETCODE_OK) e->failures.fetch_add(1);
        }) < 0) {
      e->failures.fetch_add(1);
    }
  };
  DDS_DataReader *ping = b.reader(b.ping, &listener);
  if (echo.pong == nullptr || ping == nullptr) {
    std::fprintf(stderr, "echo: endpoints not made\n");
    return 1;
  }
  const auto until = Clock::now() + kMatchTimeout;
  while (!BenchPair_matched(OctetsWriter::asDataWriter(echo.pong), ping) && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::ofstream(directory + "/echo.part") << "1\n";
  std::rename((directory + "/echo.part").c_str(), (directory + "/echo.ready").c_str());
  while (!exists(directory + "/release")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  b.destroy();
  return echo.failures.load() == 0 ? 0 : 1;
}

KORVANE_CHILD_MODE(large_echo) { return runEcho(argc, argv); }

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
    char pattern[] = "/tmp/korvane-largebench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return "no directory";
    directory_ = pattern;
    if (const char *failed = a_.create(portBase_); failed != nullptr) return std::string(failed) + " not made";
    ping_ = a_.writer(a_.ping);
    DDS_DataReaderListener listener{};
    listener.listener_data = this;
    listener.on_data_available = [](void *data, DDS_DataReader *reader) {
      auto *self = static_cast<Session *>(data);
      int32_t last = -1;
      takeEach(reader, [&last](const DDS_KeyedOctets &s) { last = sequenceOf(s); });
      std::lock_guard<std::mutex> g(self->mutex_);
      if (last >= 0) self->lastReply_ = last;
      self->replied_.notify_one();
    };
    pong_ = a_.reader(a_.pong, &listener);
    if (ping_ == nullptr || pong_ == nullptr) return "endpoints not made";
    child_ = spawnChild("large_echo", {std::to_string(portBase_), directory_});
    if (child_ <= 0) return "echo not started";
    const auto until = Clock::now() + kMatchTimeout;
    while (!(BenchPair_matched(OctetsWriter::asDataWriter(ping_), pong_) && exists(directory_ + "/echo.ready"))) {
      if (Clock::now() >= until) return "the two processes did not match";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
  }
  void stop() {
    if (child_ > 0) {
      std::ofstream(directory_ + "/release") << "1\n";
      const int status = waitChild(child_, 30000);
      if (status != 0) std::fprintf(stderr, "echo process ended with %d\n", status);
      child_ = -1;
    }
    a_.destroy();
    for (const char *f : {"/echo.ready", "/release"}) std::remove((directory_ + f).c_str());
    rmdir(directory_.c_str());
  }

  void roundTrips(benchmark::State &state) {
    const auto size = static_cast<DDS_Long>(state.range(0));
    DDS_KeyedOctets sample;
    sample.key = DDS_String_dup("ping");
    sample.length = size;
    sample.value = static_cast<DDS_Octet *>(std::calloc(static_cast<size_t>(size), 1));
    std::vector<double> us;
    for (auto _ : state) {
      const int32_t n = ++sequence_;
      std::memcpy(sample.value, &n, sizeof n);
      const auto t0 = Clock::now();
      if (OctetsWriter::write(ping_, &sample, &DDS_HANDLE_NIL) != DDS_RETCODE_OK) {
        state.SkipWithError("write refused");
        break;
      }
      {
        std::unique_lock<std::mutex> g(mutex_);
        if (!replied_.wait_for(g, kReplyTimeout, [&] { return lastReply_ == n; })) {
          state.SkipWithError("no reply");
          break;
        }
      }
      const double t = std::chrono::duration<double>(Clock::now() - t0).count();
      state.SetIterationTime(t);
      us.push_back(t * 1e6);
    }
    DDS_String_free(sample.key);
    std::free(sample.value);
    sample.key = nullptr;
    sample.value = nullptr;
    if (us.empty()) return;
    const double median = percentile(us, 50);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = percentile(us, 99);
    state.counters["MB_per_s"] = 2.0 * static_cast<double>(size) / median;
    const auto protocol = g_protocolMedians.find(state.range(0));
    if (protocol != g_protocolMedians.end() && protocol->second > 0) {
      state.counters["protocol_median_us"] = protocol->second;
      state.counters["over_protocol"] = median / protocol->second;
    }
  }

 private:
  uint32_t portBase_ = 0;
  std::string directory_;
  Side a_;
  KeyedOctetsTestWriter *ping_ = nullptr;
  DDS_DataReader *pong_ = nullptr;
  pid_t child_ = -1;
  std::mutex mutex_;
  std::condition_variable replied_;
  int32_t lastReply_ = -1;
  int32_t sequence_ = 0;
};

std::unique_ptr<Session> g_session;

void benchmarkRoundTrips(benchmark::State &state) {
  if (g_session == nullptr) {
    g_session = std::make_unique<Session>();
    if (const std::string why = g_session->start(); !why.empty()) {
      g_session->stop();
      g_session.reset();
      state.SkipWithError(why.c_str());
      for (auto _ : state) {
      }
      return;
    }
  }
  g_session->roundTrips(state);
}

// The protocol benchmark's asynchronous round trips, run as its own program from the same folder
// with the same placement: its medians by size, read from its console lines.
void runProtocolBenchmark(int argc, char **argv) {
  const std::map<std::string, double> medians =
      runSiblingBenchmarkMedians("protocol_reliable_bench", "^BM_AsyncRoundTrip_ReliableUDPv4/",
                                 "BM_AsyncRoundTrip_ReliableUDPv4/", g_placementArgument, argc, argv, "over_protocol");
  for (const auto &[name, medianUs] : medians) g_protocolMedians[std::strtoll(name.c_str(), nullptr, 10)] = medianUs;
}

}  // namespace
}  // namespace korvane::test

int main(int argc, char **argv) {
  int exitCode = 0;
  if (korvane::test::runChildModeIfRequested(argc, argv, &exitCode)) return exitCode;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--placement=", 12) == 0) {
      korvane::test::g_placementArgument = argv[i] + 12;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  const std::string &asked = korvane::test::g_placementArgument;
  if (asked != "same-cpu" && asked != "unpinned") {
    std::fprintf(stderr, "unknown placement %s (same-cpu or unpinned)\n", asked.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  korvane::test::runProtocolBenchmark(argc, argv);
  for (const auto &[size, medianUs] : korvane::test::g_protocolMedians) {
    std::printf("protocol benchmark: %lld octets median %.1f us\n", static_cast<long long>(size), medianUs);
  }
  std::fflush(stdout);
  korvane::test::g_placement = korvane::test::placeBenchmarkProcesses(asked);
  benchmark::AddCustomContext("placement", korvane::test::g_placement);
  benchmark::RegisterBenchmark("BM_LargeRoundTrip_UDPv4",
                               [](benchmark::State &state) { korvane::test::benchmarkRoundTrips(state); })
      ->Arg(64 * 1024 + 4)
      ->Arg(200000)
      ->Arg(1024 * 1024)
      ->UseManualTime();
  benchmark::RunSpecifiedBenchmarks();
  if (korvane::test::g_session != nullptr) korvane::test::g_session->stop();
  korvane::test::g_session.reset();
  benchmark::Shutdown();
  return 0;
}
