// Round trips of Key8 samples through the function interface between two processes: A (this
// process) writes a sample on "M2Ping" with a typed writer; B (a child process) takes it in its
// reader listener's data available, on its receive thread, and writes it back on "M2Pong" from
// there, with no hand-off; A's reader listener takes the reply and wakes the benchmark's thread,
// which writes the next. Beside each round trip, in the same loop, a plain UDP datagram of the same
// size makes the same trip to a socket echo in B.
//
//   BM_M2RoundTrip_<path>/<size>   path UDPv4 (loopback) or Shmem (shared memory): each process's
//                                  participant has that transport alone; the plain datagram goes
//                                  over UDPv4 loopback in both. Size: 64 or 8192 octets of
//                                  serialized sample (the key, the value, the payload's length and
//                                  the payload).
//   BM_M2RoundTrip_WaitSet_<path>/<size>  the same trips, but no listener: each side's application
//                                  thread waits on a wait set holding a NOT_READ read condition of
//                                  its reader and takes; B's thread writes the reply, A's the next.
//
// The benchmark's time is the round trip (manual time). Counters: median_us and p99_us of the
// round trips, udp_median_us of the datagram's, over_udp (median over the datagram's median), and
// over_m1: the median over the matching round trip of the presentation layer's benchmark
// (presentation_m1_round_trip_bench, its own program from the same folder with the same
// placement, run after each reported run for its match alone, as its pair, with --m1=paired, the
// default, or all of it once before the first with --m1=once, the default of a short run; left
// out when it is not there): its receive-thread variant for the listener's
// trips, its wait-set variant for the wait sets'. The goal is over_m1 at most 1.10 for every
// variant, path and size; nothing here checks it. On UDPv4, datagrams_per_round_trip: the
// datagrams both processes sent over the run per round trip, from the namespace's UDP counters
// (/proc/net/snmp, exact inside the tests' private namespace when nothing else runs there), less
// the plain datagrams. Beside each reported run, the independent implementation's ping/pong pair
// (ddsperf, Debian package cyclonedds-tools) with the same hand-offs over UDPv4 loopback (its
// only path here, also beside the shared-memory runs), on a domain of its own: its ping on a wait
// set, its pong on a listener for the listener variant, wait sets on both for the wait sets';
// cyclone_median_us (twice the half it prints) and over_cyclone. --cyclone=paired (the default),
// once (the default of a short run, --benchmark_min_time below 0.1 s) or off; --cyclone_seconds=N
// for each ping (2). Where ddsperf is not installed the program says so once and leaves them out.
//
//   BM_M2RoundTrip_Resident_UDPv4/64  a fixed count of listener round trips (--rss_round_trips=N,
//                                  a million; ten thousand in a short run) on a pair of its own,
//                                  no plain datagram beside them, then the resident set and its
//                                  peak of this process (a_rss_MiB, a_hwm_MiB) and the echo's
//                                  (b_rss_MiB, b_hwm_MiB), and those of ddsperf's ping and pong
//                                  (cyclone_ping_rss_MiB, ..., with its ping on a wait set and its
//                                  pong on a listener) once its ping counted as many round trips
//                                  (cyclone_round_trips: it counts once a second, so somewhat
//                                  more); a_rss_over_cyclone and b_rss_over_cyclone are this
//                                  process's over the ping's and the echo's over the pong's.
//
// Placements (--placement=): same-cpu, the default, puts both processes on the CPU this one
// starts on; cpu-each puts the echo's process on the next CPU this one may use (and ddsperf's pong
// with it); unpinned lets the scheduler place every thread. The child is bound to this process
// (it dies with it) and is released and reaped when the run ends.
// KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/bench/sibling_bench.h"
#include "api/bench/bench_pair_support.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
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
#include "korvane/dds_read_condition.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_wait_set.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "testsupport/child_process.h"
#include "testsupport/ddsperf_pair.h"
#include "testsupport/loopback_address.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_ports.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;

// The octets of a sample before its payload: the eight key octets, the value and the payload's
// length.
constexpr uint32_t kSampleHead = 16;
// A reply that does not come in this time ends the benchmark with an error.
constexpr auto kReplyTimeout = std::chrono::seconds(5);
// The wait for the two processes to find each other and match both topics.
constexpr auto kMatchTimeout = std::chrono::seconds(30);

enum class Path { UDPv4, SHMEM };
const char *pathName(Path p) { return p == Path::UDPv4 ? "UDPv4" : "Shmem"; }
// How each side learns of a sample: its reader listener on the receive thread, or its application
// thread woken by a wait set.
enum class Wakeup { LISTENER, WAIT_SET };
const char *wakeupName(Wakeup w) { return w == Wakeup::LISTENER ? "listener" : "waitset"; }
// The presentation benchmark's variant each compares with.
const char *m1VariantOf(Wakeup w) { return w == Wakeup::LISTENER ? "ReceiveThread" : "WaitSet"; }

std::string g_placementArgument = "same-cpu";
std::string g_placement = "unpinned";
// The echo's CPU in the cpu-each placement; -1 in the others.
int g_echoCpu = -1;

// The independent implementation's ping/pong pair beside each reported run (--cyclone=paired, the
// default; once, the default of a short run; off), each ping for --cyclone_seconds.
DdsperfPair g_ddsperf;
std::string g_cyclone;
int g_cycloneSeconds = 2;
int g_cycloneRuns = 0;
double g_minTime = 0.5;
// The round trips of the resident-set case (--rss_round_trips=, a million by default, ten thousand
// in a short run).
int64_t g_residentRoundTrips = 1000000;

// The presentation benchmark's medians, by "<variant>_<path>/<size>" (variant ReceiveThread or
// WaitSet); whether it runs again after each reported run for that run's match alone
// (--m1=paired, the default), or all of it once before the first (--m1=once, the default of a
// short run); this program's arguments, which it passes on.
std::map<std::string, double> g_m1Medians;
bool g_m1Paired = true;
cpu_set_t g_startingSet;
int g_argc = 0;
char **g_argv = nullptr;

double percentile(std::vector<double> v, int p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// The round-trip times a run keeps for its percentiles: every one up to kKept, then a uniform
// sample of that many (reservoir sampling on a fixed seed), so that a long run's own bookkeeping
// stays out of the resident sets it reports (a million times would be 8 MB beside the
// middleware's).
class RoundTripTimes {
 public:
  static constexpr size_t kKept = 65536;

  RoundTripTimes() { kept_.reserve(kKept); }

  void add(double us) {
    ++seen_;
    if (kept_.size() < kKept) {
      kept_.push_back(us);
      return;
    }
    const uint64_t slot = std::uniform_int_distribution<uint64_t>(0, seen_ - 1)(random_);
    if (slot < kKept) kept_[slot] = us;
  }

  bool empty() const { return seen_ == 0; }
  // How many were added, kept or not.
  uint64_t count() const { return seen_; }
  double percentile(int p) const { return korvane::test::percentile(kept_, p); }

 private:
  std::vector<double> kept_;
  uint64_t seen_ = 0;
  std::mt19937_64 random_{20261231};
};

// A UDP socket on a loopback port the system chooses, with a receive time-out of 100 ms; -1 when
// there is none.
int loopbackSocket(int *port) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopbackTo(0);
  if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    if (s >= 0) close(s);
    return -1;
  }
  socklen_t l = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &l);
  *port = ntohs(a.sin_port);
  timeval t{0, 100000};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  return s;
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// One side's participant: the path's transport alone on the port block, loopback only, the
// built-in entities off, the Key8 plug-in registered and both topics.
struct Participant {
  DDS_DomainParticipantFactory *factory = nullptr;
  DDS_DomainParticipant *participant = nullptr;
  DDS_Topic *ping = nullptr;
  DDS_Topic *pong = nullptr;
  DDS_Publisher *publisher = nullptr;
  DDS_Subscriber *subscriber = nullptr;
  TestType key8{TestTypeKind::Key8};

  // Null when made; else what failed.
  const char *create(Path path, uint32_t portBase) {
    factory = DDS_DomainParticipantFactory_get_instance();
    if (factory == nullptr) return "factory";
    DDS_DomainParticipantQos qos;
    BenchPair_participantQos(&qos, factory, portBase,
                             path == Path::UDPv4 ? DDS_TRANSPORTBUILTIN_UDPv4 : DDS_TRANSPORTBUILTIN_SHMEM,
                             path == Path::UDPv4 ? "builtin.udpv4://127.0.0.1" : "builtin.shmem://");
    participant = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&qos);
    if (participant == nullptr) return "participant";
    if (registerKey8Type(participant, key8) != DDS_RETCODE_OK) return "Key8 type";
    ping = DDS_DomainParticipant_create_topic(participant, "M2Ping", kKey8TypeName, &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                              DDS_STATUS_MASK_NONE);
    pong = DDS_DomainParticipant_create_topic(participant, "M2Pong", kKey8TypeName, &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                              DDS_STATUS_MASK_NONE);
    if (ping == nullptr || pong == nullptr) return "topics";
    publisher = DDS_DomainParticipant_create_publisher(participant, &DDS_PUBLISHER_QOS_DEFAULT, nullptr,
                                                       DDS_STATUS_MASK_NONE);
    subscriber = DDS_DomainParticipant_create_subscriber(participant, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr,
                                                         DDS_STATUS_MASK_NONE);
    if (publisher == nullptr || subscriber == nullptr) return "groups";
    return nullptr;
  }
  Key8TestWriter *writer(DDS_Topic *topic) {
    DDS_DataWriterQos q;
    DDS_DataWriterQos_initialize(&q);
    q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    q.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    DDS_DataWriter *w = DDS_Publisher_create_datawriter(publisher, topic, &q, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataWriterQos_finalize(&q);
    return w != nullptr ? Key8TypedWriter::narrow(w) : nullptr;
  }
  DDS_DataReader *reader(DDS_Topic *topic, const DDS_DataReaderListener *listener) {
    return BenchPair_reliableReader(subscriber, topic, listener);
  }
  // Deletes everything and finalizes the factory.
  void destroy() { BenchPair_destroy(factory, &participant); }
};

// Takes every sample the reader has on loan and hands each valid one to f.
template <typename F>
int takeEach(DDS_DataReader *reader, F f) {
  Key8TestReader *typed = Key8TypedReader::narrow(reader);
  Key8TestSampleSeq data;
  DDS_SampleInfoSeq infos;
  const DDS_ReturnCode_t rc = Key8TypedReader::readOrTake(typed, &data, &infos, DDS_LENGTH_UNLIMITED,
                                                          DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                          DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
  if (rc != DDS_RETCODE_OK) return rc == DDS_RETCODE_NO_DATA ? 0 : -1;
  for (DDS_Long i = 0; i < Key8TestSampleSeq_get_length(&data); ++i) {
    if (DDS_SampleInfoSeq_get_reference(&infos, i)->valid_data) f(*Key8TestSampleSeq_get_reference(&data, i));
  }
  return Key8TypedReader::returnLoan(typed, &data, &infos) == DDS_RETCODE_OK ? 1 : -1;
}

// A wait set holding a NOT_READ read condition of a reader, with the sequence its waits fill.
struct ReadWaitSet {
  DDS_WaitSet *waitSet = nullptr;
  DDS_ConditionSeq active;

  bool make(DDS_DataReader *reader) {
    DDS_ReadCondition *c = DDS_DataReader_create_readcondition(reader, DDS_NOT_READ_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                               DDS_ANY_INSTANCE_STATE);
    waitSet = DDS_WaitSet_new();
    return c != nullptr && waitSet != nullptr &&
           DDS_WaitSet_attach_condition(waitSet, DDS_ReadCondition_as_condition(c)) == DDS_RETCODE_OK;
  }
  // True when the reader has samples not read yet within the time-out.
  bool wait(const DDS_Duration_t &timeout) { return DDS_WaitSet_wait(waitSet, &active, &timeout) == DDS_RETCODE_OK; }
  // The condition goes with its reader.
  void destroy() {
    if (waitSet != nullptr) DDS_WaitSet_delete(waitSet);
    waitSet = nullptr;
  }
};

// ---------------------------------------------------------------------------------------------
// B: the echo, in the child.
// ---------------------------------------------------------------------------------------------

struct Echo {
  Key8TestWriter *pong = nullptr;
  std::atomic<int> failures{0};
};

int runEcho(int argc, char **argv) {
  // argv: path, port base, directory, wake-up, the CPU to run on (-1: the parent's).
  if (argc < 5) return 2;
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return 3;
  if (const int cpu = static_cast<int>(std::strtol(argv[4], nullptr, 10)); cpu >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) std::fprintf(stderr, "echo: cannot run on CPU %d\n", cpu);
  }
  const Path path = std::strcmp(argv[0], "UDPv4") == 0 ? Path::UDPv4 : Path::SHMEM;
  const auto portBase = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const std::string directory = argv[2];
  const Wakeup wakeup = std::strcmp(argv[3], wakeupName(Wakeup::WAIT_SET)) == 0 ? Wakeup::WAIT_SET : Wakeup::LISTENER;
  Participant b;
  if (const char *failed = b.create(path, portBase); failed != nullptr) {
    std::fprintf(stderr, "echo: %s not made\n", failed);
    return 1;
  }
  static Echo echo;
  echo.pong = b.writer(b.pong);
  DDS_DataReaderListener listener{};
  listener.listener_data = &echo;
  // On the receive thread: each ping goes back at once.
  listener.on_data_available = [](void *data, DDS_DataReader *reader) {
    auto *e = static_cast<Echo *>(data);
    if (takeEach(reader, [e](const TestTypeSample &s) {
          if (Key8TypedWriter::write(e->pong, &s, &DDS_HANDLE_NIL) != DDS_RETCODE_OK) e->failures.fetch_add(1);
        }) < 0) {
      e->failures.fetch_add(1);
    }
  };
  DDS_DataReader *ping = b.reader(b.ping, wakeup == Wakeup::LISTENER ? &listener : nullptr);
  ReadWaitSet pings;
  if (echo.pong == nullptr || ping == nullptr || (wakeup == Wakeup::WAIT_SET && !pings.make(ping))) {
    std::fprintf(stderr, "echo: endpoints not made\n");
    return 1;
  }
  int udpPort = 0;
  const int udp = loopbackSocket(&udpPort);
  if (udp < 0) return 1;
  std::atomic<bool> stop{false};
  std::thread datagrams([&] {
    std::vector<uint8_t> buffer(65536);
    while (!stop.load()) {
      sockaddr_in from{};
      socklen_t l = sizeof from;
      const ssize_t n = recvfrom(udp, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&from), &l);
      if (n > 0) sendto(udp, buffer.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr *>(&from), l);
    }
  });
  // With the wait set: each ping goes back from this thread once the wait ends.
  std::thread replies;
  if (wakeup == Wakeup::WAIT_SET) {
    replies = std::thread([&] {
      const DDS_Duration_t slice = {0, 100000000};
      while (!stop.load()) {
        if (pings.wait(slice)) listener.on_data_available(&echo, ping);
      }
    });
  }
  const auto until = Clock::now() + kMatchTimeout;
  while (!BenchPair_matched(Key8TypedWriter::asDataWriter(echo.pong), ping) && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  {
    std::ofstream ready(directory + "/echo.part");
    ready << udpPort << "\n";
  }
  std::rename((directory + "/echo.part").c_str(), (directory + "/echo.ready").c_str());
  while (!exists(directory + "/release")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop.store(true);
  datagrams.join();
  if (replies.joinable()) replies.join();
  close(udp);
  pings.destroy();
  b.destroy();
  return echo.failures.load() == 0 ? 0 : 1;
}

KORVANE_CHILD_MODE(m2_echo) { return runEcho(argc, argv); }

// ---------------------------------------------------------------------------------------------
// A: the benchmark's side.
// ---------------------------------------------------------------------------------------------

// A's participant and endpoints for one path, with B started beside them: made on the path's first
// benchmark, kept for its sizes.
class Session {
 public:
  // Empty when ready; else what failed.
  std::string start(Path path, Wakeup wakeup) {
    path_ = path;
    wakeup_ = wakeup;
    enterEmptyProfileDirectory();
    portBase_ = claimTestPorts(38000, 64, 16);
    if (portBase_ == 0) return "no free block of test ports";
    char pattern[] = "/tmp/korvane-m2bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return "no directory";
    directory_ = pattern;
    if (const char *failed = a_.create(path, portBase_); failed != nullptr) return std::string(failed) + " not made";
    ping_ = a_.writer(a_.ping);
    DDS_DataReaderListener listener{};
    listener.listener_data = this;
    listener.on_data_available = [](void *data, DDS_DataReader *reader) {
      auto *self = static_cast<Session *>(data);
      int32_t last = -1;
      takeEach(reader, [&last](const TestTypeSample &s) { last = s.value; });
      std::lock_guard<std::mutex> g(self->mutex_);
      if (last >= 0) self->lastReply_ = last;
      self->replied_.notify_one();
    };
    pong_ = a_.reader(a_.pong, wakeup == Wakeup::LISTENER ? &listener : nullptr);
    if (ping_ == nullptr || pong_ == nullptr) return "endpoints not made";
    if (wakeup == Wakeup::WAIT_SET && !pongs_.make(pong_)) return "no wait set";
    child_ = spawnChild("m2_echo", {pathName(path), std::to_string(portBase_), directory_, wakeupName(wakeup),
                                    std::to_string(g_echoCpu)});
    if (child_ <= 0) return "echo not started";
    const auto until = Clock::now() + kMatchTimeout;
    while (!(BenchPair_matched(Key8TypedWriter::asDataWriter(ping_), pong_) && exists(directory_ + "/echo.ready"))) {
      if (Clock::now() >= until) return "the two processes did not match";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream(directory_ + "/echo.ready") >> echoPort_;
    udp_ = loopbackSocket(&ownPort_);
    if (udp_ < 0 || echoPort_ <= 0) return "no datagram echo";
    return "";
  }
  void stop() {
    if (child_ > 0) {
      std::ofstream(directory_ + "/release") << "1\n";
      const int status = waitChild(child_, 30000);
      if (status != 0) std::fprintf(stderr, "echo process ended with %d\n", status);
      child_ = -1;
    }
    if (udp_ >= 0) close(udp_);
    udp_ = -1;
    pongs_.destroy();
    a_.destroy();
    for (const char *f : {"/echo.ready", "/release"}) std::remove((directory_ + f).c_str());
    rmdir(directory_.c_str());
  }

  // The round trips of a run, each beside a plain datagram's unless withPlain is false; the
  // run's median, 0 when none came back.
  double roundTrips(benchmark::State &state, bool withPlain = true) {
    const auto size = static_cast<uint32_t>(state.range(0));
    auto sample = makeTestSample(7, 0, size - kSampleHead);
    std::vector<uint8_t> datagram(size, 0x5A), back(size + 16);
    const sockaddr_in echo = loopbackTo(static_cast<uint16_t>(echoPort_));
    RoundTripTimes us, udpUs;
    int64_t plainSent = 0;
    double manualSeconds = 0;
    const UdpCounters udpBefore = udpCounters();
    for (auto _ : state) {
      sample->value = ++sequence_;
      const auto t0 = Clock::now();
      if (Key8TypedWriter::write(ping_, sample.get(), &DDS_HANDLE_NIL) != DDS_RETCODE_OK) {
        state.SkipWithError("write refused");
        break;
      }
      if (!awaitReply()) {
        state.SkipWithError("no reply");
        break;
      }
      const double t = std::chrono::duration<double>(Clock::now() - t0).count();
      state.SetIterationTime(t);
      manualSeconds += t;
      us.add(t * 1e6);
      if (!withPlain) continue;
      const auto u0 = Clock::now();
      ++plainSent;
      if (sendto(udp_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&echo), sizeof echo) ==
              static_cast<ssize_t>(datagram.size()) &&
          recv(udp_, back.data(), back.size(), 0) == static_cast<ssize_t>(datagram.size())) {
        udpUs.add(std::chrono::duration<double>(Clock::now() - u0).count() * 1e6);
      }
    }
    const UdpCounters udpAfter = udpCounters();
    if (us.empty()) return 0;
    const double median = us.percentile(50);
    const double udpMedian = udpUs.percentile(50);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = us.percentile(99);
    if (withPlain) state.counters["udp_median_us"] = udpMedian;
    if (udpMedian > 0) state.counters["over_udp"] = median / udpMedian;
    if (path_ == Path::UDPv4 && udpBefore.valid && udpAfter.valid) {
      // Every datagram both processes sent over the run, less the plain datagrams' (one each way,
      // or one where the echo's did not come back).
      const double plain = static_cast<double>(plainSent + static_cast<int64_t>(udpUs.count()));
      const double sent = static_cast<double>(udpAfter.outDatagrams - udpBefore.outDatagrams);
      state.counters["datagrams_per_round_trip"] = (sent - plain) / static_cast<double>(us.count());
    }
    const std::string m1Name = std::string(m1VariantOf(wakeup_)) + "_" + pathName(path_) + "/" + std::to_string(size);
    if (g_m1Paired && withPlain && manualSeconds >= g_minTime) {
      // The presentation layer's matching round trips, run now as this run's pair.
      // It starts on the CPUs this process started with, and places itself as this one did.
      g_m1Medians.erase(m1Name);
      cpu_set_t pinned;
      const bool restore = pthread_getaffinity_np(pthread_self(), sizeof pinned, &pinned) == 0 &&
                           pthread_setaffinity_np(pthread_self(), sizeof g_startingSet, &g_startingSet) == 0;
      for (const auto &[name, value] : runSiblingBenchmarkMedians(
               "presentation_m1_round_trip_bench", "^BM_M1RoundTrip_" + m1Name + "/", "BM_M1RoundTrip_",
               g_placementArgument, g_argc, g_argv, "over_m1", {"--cyclone=off", "--protocol=off"})) {
        g_m1Medians[name] = value;
      }
      if (restore) pthread_setaffinity_np(pthread_self(), sizeof pinned, &pinned);
    }
    const auto m1 = g_m1Medians.find(m1Name);
    if (m1 != g_m1Medians.end() && m1->second > 0) {
      state.counters["m1_median_us"] = m1->second;
      state.counters["over_m1"] = median / m1->second;
    }
    if (withPlain && manualSeconds >= g_minTime) besideCyclone(state, size, median);
    return median;
  }

  // The resident set (VmRSS) and its peak (VmHWM) of both processes, in MiB, as counters.
  void residentSets(benchmark::State &state) {
    int64_t rss = 0, hwm = 0;
    if (residentSetKiB(getpid(), &rss, &hwm)) {
      state.counters["a_rss_MiB"] = static_cast<double>(rss) / 1024;
      state.counters["a_hwm_MiB"] = static_cast<double>(hwm) / 1024;
    }
    if (residentSetKiB(child_, &rss, &hwm)) {
      state.counters["b_rss_MiB"] = static_cast<double>(rss) / 1024;
      state.counters["b_hwm_MiB"] = static_cast<double>(hwm) / 1024;
    }
  }

  // The independent implementation's ping/pong pair with the same hand-offs (the reply on the
  // echo's receive thread, A's answer through its thread: its ping on a wait set, its pong on a
  // listener; the wait sets on both sides), over UDPv4 loopback (its Debian build's only path,
  // also beside the shared-memory runs), run now as this run's pair.
  void besideCyclone(benchmark::State &state, uint32_t size, double median) {
    if (g_cyclone == "off" || (g_cyclone == "once" && g_cycloneRuns > 0) || !g_ddsperf.available()) return;
    ++g_cycloneRuns;
    const DdsperfRoundTrip c = g_ddsperf.roundTrip(cycloneSpec(size));
    if (!c.valid) {
      std::fprintf(stderr, "ddsperf beside the round trips of %u octets: %s; over_cyclone is left out\n", size,
                   c.why.c_str());
      return;
    }
    state.counters["cyclone_median_us"] = c.medianUs;
    state.counters["over_cyclone"] = median / c.medianUs;
    if (c.datagramsPerRoundTrip > 0) state.counters["cyclone_datagrams_per_round_trip"] = c.datagramsPerRoundTrip;
  }
  DdsperfRoundTripSpec cycloneSpec(uint32_t size) const {
    DdsperfRoundTripSpec spec;
    spec.ping = DdsperfTrigger::WAITSET;
    spec.pong = wakeup_ == Wakeup::WAIT_SET ? DdsperfTrigger::WAITSET : DdsperfTrigger::LISTENER;
    spec.size = size;
    spec.pongCpu = g_echoCpu;
    spec.seconds = g_cycloneSeconds;
    return spec;
  }

 private:
  // Until the value written last came back, at most kReplyTimeout: told by the reader listener, or
  // taken by this thread after its wait set's wait.
  bool awaitReply() {
    if (wakeup_ == Wakeup::LISTENER) {
      std::unique_lock<std::mutex> g(mutex_);
      return replied_.wait_for(g, kReplyTimeout, [&] { return lastReply_ == sequence_; });
    }
    const auto until = Clock::now() + kReplyTimeout;
    const DDS_Duration_t slice = {0, 100000000};
    while (Clock::now() < until) {
      if (!pongs_.wait(slice)) continue;
      int32_t last = -1;
      if (takeEach(pong_, [&last](const TestTypeSample &s) { last = s.value; }) < 0) return false;
      if (last == sequence_) return true;
    }
    return false;
  }

  Path path_ = Path::UDPv4;
  Wakeup wakeup_ = Wakeup::LISTENER;
  ReadWaitSet pongs_;
  uint32_t portBase_ = 0;
  std::string directory_;
  Participant a_;
  Key8TestWriter *ping_ = nullptr;
  DDS_DataReader *pong_ = nullptr;
  pid_t child_ = -1;
  int udp_ = -1, ownPort_ = 0, echoPort_ = 0;
  std::mutex mutex_;
  std::condition_variable replied_;
  int32_t lastReply_ = -1;
  int32_t sequence_ = 0;
};

std::unique_ptr<Session> g_session;
Path g_sessionPath = Path::UDPv4;
Wakeup g_sessionWakeup = Wakeup::LISTENER;
bool g_sessionFresh = false;

// The session of the path and wake-up, started now when fresh is true or when the one there is
// another's; false (the run skipped) when it could not start.
bool sessionFor(benchmark::State &state, Path path, Wakeup wakeup, bool fresh = false) {
  if (fresh || g_session == nullptr || g_sessionPath != path || g_sessionWakeup != wakeup) {
    if (g_session != nullptr) g_session->stop();
    g_session = std::make_unique<Session>();
    g_sessionPath = path;
    g_sessionWakeup = wakeup;
    if (const std::string why = g_session->start(path, wakeup); !why.empty()) {
      g_session->stop();
      g_session.reset();
      state.SkipWithError(why.c_str());
      for (auto _ : state) {
      }
      return false;
    }
  }
  return true;
}

void benchmarkRoundTrips(benchmark::State &state, Path path, Wakeup wakeup) {
  if (sessionFor(state, path, wakeup, g_sessionFresh)) g_session->roundTrips(state);
  g_sessionFresh = false;
}

// A fixed count of round trips on a pair of its own (the reply on the echo's receive thread, no
// plain datagram beside them), then the resident sets of both processes, and those of the
// independent implementation's ping and pong after as many round trips with the same hand-offs.
void benchmarkResidentSets(benchmark::State &state) {
  if (!sessionFor(state, Path::UDPv4, Wakeup::LISTENER, true)) return;
  // The next benchmark of this path starts a pair of its own too.
  g_sessionFresh = true;
  if (g_session->roundTrips(state, false) <= 0) return;
  state.counters["round_trips"] = static_cast<double>(state.iterations());
  g_session->residentSets(state);
  if (g_cyclone == "off" || !g_ddsperf.available()) return;
  const DdsperfResident c = g_ddsperf.residentAfter(g_session->cycloneSpec(static_cast<uint32_t>(state.range(0))),
                                                    static_cast<int64_t>(state.iterations()), 600);
  if (!c.valid) {
    std::fprintf(stderr, "ddsperf's resident sets: %s; left out\n", c.why.c_str());
    return;
  }
  state.counters["cyclone_round_trips"] = static_cast<double>(c.roundTrips);
  state.counters["cyclone_ping_rss_MiB"] = static_cast<double>(c.pingRssKiB) / 1024;
  state.counters["cyclone_ping_hwm_MiB"] = static_cast<double>(c.pingHwmKiB) / 1024;
  state.counters["cyclone_pong_rss_MiB"] = static_cast<double>(c.pongRssKiB) / 1024;
  state.counters["cyclone_pong_hwm_MiB"] = static_cast<double>(c.pongHwmKiB) / 1024;
  const auto ratio = [&](const char *ours, int64_t theirsKiB) {
    const auto o = state.counters.find(ours);
    return o != state.counters.end() && theirsKiB > 0 ? o->second.value * 1024 / static_cast<double>(theirsKiB) : 0.0;
  };
  // The benchmark's process against the ping, the echo's against the pong.
  state.counters["a_rss_over_cyclone"] = ratio("a_rss_MiB", c.pingRssKiB);
  state.counters["b_rss_over_cyclone"] = ratio("b_rss_MiB", c.pongRssKiB);
}

// The presentation benchmark's receive-thread and wait-set round trips, run as its own program from
// the same folder with the same placement: its medians by variant, path and size, read from its
// console lines (it runs each path's benchmarks apart, and each run writes an output file anew).
void runM1Benchmark(int argc, char **argv) {
  g_m1Medians = runSiblingBenchmarkMedians("presentation_m1_round_trip_bench", "^BM_M1RoundTrip_(ReceiveThread|WaitSet)_",
                                           "BM_M1RoundTrip_", g_placementArgument, argc, argv, "over_m1",
                                           {"--cyclone=off", "--protocol=off"});
}


}  // namespace
}  // namespace korvane::test

int main(int argc, char **argv) {
  int exitCode = 0;
  if (korvane::test::runChildModeIfRequested(argc, argv, &exitCode)) return exitCode;
  int kept = 1;
  bool residentCountGiven = false;
  std::string m1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--placement=", 12) == 0) {
      korvane::test::g_placementArgument = argv[i] + 12;
    } else if (std::strncmp(argv[i], "--m1=", 5) == 0) {
      m1 = argv[i] + 5;
    } else if (std::strncmp(argv[i], "--cyclone=", 10) == 0) {
      korvane::test::g_cyclone = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--cyclone_seconds=", 18) == 0) {
      korvane::test::g_cycloneSeconds = std::max(2, static_cast<int>(std::strtol(argv[i] + 18, nullptr, 10)));
    } else if (std::strncmp(argv[i], "--rss_round_trips=", 18) == 0) {
      korvane::test::g_residentRoundTrips = std::max<int64_t>(1, std::strtoll(argv[i] + 18, nullptr, 10));
      residentCountGiven = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  const std::string &asked = korvane::test::g_placementArgument;
  if (asked != "same-cpu" && asked != "cpu-each" && asked != "unpinned") {
    std::fprintf(stderr, "unknown placement %s (same-cpu, cpu-each or unpinned)\n", asked.c_str());
    return 1;
  }
  korvane::test::g_cyclone = korvane::test::ddsperfPairingMode(korvane::test::g_cyclone, argc, argv);
  if (korvane::test::g_cyclone.empty()) {
    std::fprintf(stderr, "unknown --cyclone (paired, once or off)\n");
    return 1;
  }
  korvane::test::g_minTime = korvane::test::benchmarkMinTime(argc, argv);
  if (!residentCountGiven && korvane::test::g_minTime < 0.1) korvane::test::g_residentRoundTrips = 10000;
  m1 = korvane::test::ddsperfPairingMode(m1, argc, argv);
  if (m1 != "paired" && m1 != "once") {
    std::fprintf(stderr, "unknown --m1 (paired or once)\n");
    return 1;
  }
  korvane::test::g_m1Paired = m1 == "paired";
  benchmark::Initialize(&argc, argv);
  korvane::test::g_argc = argc;
  korvane::test::g_argv = argv;
  sched_getaffinity(0, sizeof korvane::test::g_startingSet, &korvane::test::g_startingSet);
  if (!korvane::test::g_m1Paired) korvane::test::runM1Benchmark(argc, argv);
  for (const auto &[name, medianUs] : korvane::test::g_m1Medians) {
    std::printf("presentation benchmark: %s median %.1f us\n", name.c_str(), medianUs);
  }
  std::fflush(stdout);
  korvane::test::g_placement = korvane::test::placeBenchmarkProcesses(asked, &korvane::test::g_echoCpu);
  benchmark::AddCustomContext("placement", korvane::test::g_placement);
  using korvane::test::Path;
  using korvane::test::Wakeup;
  for (const Path path : {Path::UDPv4, Path::SHMEM}) {
    for (const Wakeup wakeup : {Wakeup::LISTENER, Wakeup::WAIT_SET}) {
      const std::string name = std::string("BM_M2RoundTrip_") + (wakeup == Wakeup::WAIT_SET ? "WaitSet_" : "") +
                               korvane::test::pathName(path);
      benchmark::RegisterBenchmark(name.c_str(),
                                   [path, wakeup](benchmark::State &state) {
                                     korvane::test::benchmarkRoundTrips(state, path, wakeup);
                                   })
          ->Arg(64)
          ->Arg(8192)
          ->UseManualTime();
    }
  }
  benchmark::RegisterBenchmark("BM_M2RoundTrip_Resident_UDPv4", korvane::test::benchmarkResidentSets)
      ->Arg(64)
      ->Iterations(korvane::test::g_residentRoundTrips)
      ->UseManualTime();
  benchmark::RunSpecifiedBenchmarks();
  if (korvane::test::g_session != nullptr) korvane::test::g_session->stop();
  korvane::test::g_session.reset();
  benchmark::Shutdown();
  return 0;
}
